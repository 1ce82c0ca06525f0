#include "volume_notification.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <winsim/control.h>

namespace {

// The calls the function objects received, in order; shared so that the test sees whether the
// object still holds them.
struct Received {
  std::vector<double> volumes;
  std::vector<bool> mutes;
  std::vector<char> order;
};

VolumeNotification* armed(const std::shared_ptr<Received>& received) {
  auto* notification = new VolumeNotification;
  notification->setVolumeCallback([received](double volume) {
    received->volumes.push_back(volume);
    received->order.push_back('v');
  });
  notification->setMuteCallback([received](bool muted) {
    received->mutes.push_back(muted);
    received->order.push_back('m');
  });
  return notification;
}

AUDIO_VOLUME_NOTIFICATION_DATA data(float volume, BOOL muted) {
  AUDIO_VOLUME_NOTIFICATION_DATA record{};
  record.bMuted = muted;
  record.fMasterVolume = volume;
  record.nChannels = 1;
  record.afChannelVolumes[0] = volume;
  return record;
}

TEST(VolumeNotification, CountsItsReferencesAndDestroysItselfAtZero) {
  auto received = std::make_shared<Received>();
  VolumeNotification* notification = armed(received);
  EXPECT_EQ(received.use_count(), 3);  // the test's and the two function objects'
  EXPECT_EQ(notification->AddRef(), 2u);
  EXPECT_EQ(notification->Release(), 1u);
  EXPECT_EQ(notification->Release(), 0u);
  EXPECT_EQ(received.use_count(), 1);
}

TEST(VolumeNotification, AnswersForItsTwoInterfacesOnly) {
  VolumeNotification* notification = armed(std::make_shared<Received>());
  void* object = nullptr;
  EXPECT_EQ(notification->QueryInterface(IID_IUnknown, &object), S_OK);
  EXPECT_EQ(object, static_cast<IAudioEndpointVolumeCallback*>(notification));
  EXPECT_EQ(notification->QueryInterface(IID_IAudioEndpointVolumeCallback, &object), S_OK);
  EXPECT_EQ(object, static_cast<IAudioEndpointVolumeCallback*>(notification));
  EXPECT_EQ(notification->AddRef(), 4u);  // two queries and this one
  object = notification;
  EXPECT_EQ(notification->QueryInterface(IID_IAudioEndpointVolume, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(notification->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  for (ULONG left = 3; left != static_cast<ULONG>(-1); --left) {
    EXPECT_EQ(notification->Release(), left);
  }
}

TEST(VolumeNotification, EveryNotificationGivesTheVolumeFirstThenTheMuteState) {
  auto received = std::make_shared<Received>();
  IAudioEndpointVolumeCallback* callback = armed(received);
  // A mute change and a channel change carry the unchanged master volume all the same.
  for (AUDIO_VOLUME_NOTIFICATION_DATA record : {data(0.42f, TRUE), data(1.0f, FALSE)}) {
    EXPECT_EQ(callback->OnNotify(&record), S_OK);
  }
  AUDIO_VOLUME_NOTIFICATION_DATA channel = data(0.25f, 2);  // any nonzero BOOL is muted
  channel.afChannelVolumes[0] = 0.75f;
  callback->OnNotify(&channel);

  EXPECT_EQ(received->order, (std::vector<char>{'v', 'm', 'v', 'm', 'v', 'm'}));
  // The float's own value, not the double nearest to 0.42.
  EXPECT_EQ(received->volumes, (std::vector<double>{0.4199999868869781494140625, 1.0, 0.25}));
  EXPECT_EQ(received->mutes, (std::vector<bool>{true, false, true}));
  callback->Release();
}

}  // namespace
