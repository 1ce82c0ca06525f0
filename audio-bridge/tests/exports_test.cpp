// The exports that need no JVM: the big-endian test and the codec id listing.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "quaversmith.h"

namespace {

TEST(BigEndian, OnlyTheEightBigEndianPcmIds) {
  const std::vector<int> big = {AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_U16BE, AV_CODEC_ID_PCM_S32BE,
                                AV_CODEC_ID_PCM_U32BE, AV_CODEC_ID_PCM_S24BE, AV_CODEC_ID_PCM_U24BE,
                                AV_CODEC_ID_PCM_F32BE, AV_CODEC_ID_PCM_F64BE};
  int found = 0;
  // Every PCM id and a margin on both sides, then values far outside.
  for (int id = AV_CODEC_ID_FIRST_AUDIO - 16; id < AV_CODEC_ID_ADPCM_IMA_QT + 16; ++id) {
    const bool expected = std::find(big.begin(), big.end(), id) != big.end();
    EXPECT_EQ(expected ? 1 : 0, ff_big_endian(id)) << avcodec_get_name(AVCodecID(id));
    found += ff_big_endian(id);
  }
  EXPECT_EQ(8, found);
  for (int id : {0, -1, INT32_MIN, INT32_MAX, int(AV_CODEC_ID_MP3), int(AV_CODEC_ID_PCM_S16LE)}) {
    EXPECT_EQ(0, ff_big_endian(id)) << id;
  }
}

// Everything dumpCodecIds writes to the C standard output.
std::string dump_codec_ids() {
  std::fflush(stdout);
  FILE* capture = std::tmpfile();
  const int saved = dup(fileno(stdout));
  dup2(fileno(capture), fileno(stdout));
  dumpCodecIds();
  std::fflush(stdout);
  dup2(saved, fileno(stdout));
  close(saved);
  std::rewind(capture);
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, capture)) > 0;) text.append(chunk, n);
  std::fclose(capture);
  return text;
}

// The listed names, as runs of the listing.
const char* const kNames[] = {
    "PCM_S16LE", "PCM_S16BE", "PCM_U16LE", "PCM_U16BE", "PCM_S8", "PCM_U8", "PCM_MULAW", "PCM_ALAW",
    "PCM_S32LE", "PCM_S32BE", "PCM_U32LE", "PCM_U32BE", "PCM_S24LE", "PCM_S24BE", "PCM_U24LE",
    "PCM_U24BE", "PCM_S24DAUD", "PCM_ZORK", "PCM_S16LE_PLANAR", "PCM_DVD", "PCM_F32BE", "PCM_F32LE",
    "PCM_F64BE", "PCM_F64LE", "PCM_BLURAY", "PCM_LXF", "S302M", "PCM_S8_PLANAR", "PCM_S24LE_PLANAR",
    "PCM_S32LE_PLANAR", "PCM_S16BE_PLANAR",
    //
    "ADPCM_IMA_QT", "ADPCM_IMA_WAV", "ADPCM_IMA_DK3", "ADPCM_IMA_DK4", "ADPCM_IMA_WS",
    "ADPCM_IMA_SMJPEG", "ADPCM_MS", "ADPCM_4XM", "ADPCM_XA", "ADPCM_ADX", "ADPCM_EA", "ADPCM_G726",
    "ADPCM_CT", "ADPCM_SWF", "ADPCM_YAMAHA", "ADPCM_SBPRO_4", "ADPCM_SBPRO_3", "ADPCM_SBPRO_2",
    "ADPCM_THP", "ADPCM_IMA_AMV", "ADPCM_EA_R1", "ADPCM_EA_R3", "ADPCM_EA_R2", "ADPCM_IMA_EA_SEAD",
    "ADPCM_IMA_EA_EACS", "ADPCM_EA_XAS", "ADPCM_EA_MAXIS_XA", "ADPCM_IMA_ISS", "ADPCM_G722",
    "ADPCM_IMA_APC", "ADPCM_VIMA",
    //
    "ADPCM_AFC", "ADPCM_IMA_OKI", "AMR_NB", "AMR_WB", "RA_144", "RA_288", "ROQ_DPCM",
    "INTERPLAY_DPCM", "XAN_DPCM", "SOL_DPCM",
    //
    "MP2", "MP3", "AAC", "AC3", "DTS", "VORBIS", "DVAUDIO", "WMAV1", "WMAV2", "MACE3", "MACE6",
    "VMDAUDIO", "FLAC", "MP3ADU", "MP3ON4", "SHORTEN", "ALAC", "WESTWOOD_SND1", "GSM", "QDM2",
    "COOK", "TRUESPEECH", "TTA", "SMACKAUDIO", "QCELP", "WAVPACK", "DSICINAUDIO", "IMC",
    "MUSEPACK7", "MLP", "GSM_MS", "ATRAC3", "APE", "NELLYMOSER", "MUSEPACK8", "SPEEX", "WMAVOICE",
    "WMAPRO", "WMALOSSLESS", "ATRAC3P", "EAC3", "SIPR", "MP1", "TWINVQ", "TRUEHD", "MP4ALS",
    "ATRAC1", "BINKAUDIO_RDFT", "BINKAUDIO_DCT", "AAC_LATM", "QDMC", "CELT", "G723_1", "G729",
    "8SVX_EXP", "8SVX_FIB", "BMV_AUDIO", "RALF", "IAC", "ILBC",
    //
    "COMFORT_NOISE", "FFWAVESYNTH", "SONIC", "SONIC_LS", "PAF_AUDIO", "OPUS", "TAK", "EVRC", "SMV"};

// libavcodec's own name of a codec where it is not the id's name in lower case.
std::string descriptor_name(const std::string& id_name) {
  if (id_name == "FFWAVESYNTH") return "wavesynth";
  if (id_name == "COMFORT_NOISE") return "comfortnoise";
  if (id_name == "SONIC_LS") return "sonicls";
  std::string lower;
  for (char c : id_name) lower += char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

TEST(DumpCodecIds, ListsEveryNameInOrderWithTheBuildsValue) {
  const std::string text = dump_codec_ids();
  std::istringstream lines(text);
  std::string line;
  size_t i = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(i, std::size(kNames)) << line;
    const std::string prefix = std::string("private final int AV_CODEC_ID_") + kNames[i] + " = 0x";
    ASSERT_EQ(0u, line.rfind(prefix, 0)) << line;
    ASSERT_EQ(';', line.back()) << line;
    const std::string hex = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    ASSERT_EQ(std::string::npos, hex.find_first_not_of("0123456789abcdef")) << line;
    ASSERT_NE('0', hex[0]) << line;
    // The value names the same codec in the libavcodec that runs here.
    const AVCodecID id = AVCodecID(std::stoul(hex, nullptr, 16));
    ++i;
    // FFmpeg 5.1 keeps this id without a codec behind it.
    if (id == AV_CODEC_ID_PCM_ZORK) continue;
    const AVCodecDescriptor* desc = avcodec_descriptor_get(id);
    ASSERT_NE(nullptr, desc) << line;
    EXPECT_EQ(descriptor_name(kNames[i - 1]), desc->name) << line;
    EXPECT_EQ(AVMEDIA_TYPE_AUDIO, desc->type) << line;
  }
  EXPECT_EQ(141u, i);
  EXPECT_EQ('\n', text.back());
  EXPECT_EQ(0u, text.rfind("private final int AV_CODEC_ID_PCM_S16LE = 0x10000;\n", 0));
  EXPECT_NE(std::string::npos, text.find("private final int AV_CODEC_ID_8SVX_EXP = 0x15036;\n"));
  EXPECT_NE(std::string::npos, text.find("private final int AV_CODEC_ID_S302M = 0x1001a;\n"));
  EXPECT_EQ(text.rfind("private final int AV_CODEC_ID_SMV = 0x"), text.rfind("private"));
}

// Seven ids were renumbered after FFmpeg 4.0; the listing prints this build's numbers, which
// are the ids that the format listing hands to Java.
TEST(DumpCodecIds, PrintsTheBuildsNumbersOfTheRenumberedIds) {
  const std::string text = dump_codec_ids();
  const char* const old_lines[] = {
      "AV_CODEC_ID_ADPCM_AFC = 0x11800;",   "AV_CODEC_ID_ADPCM_IMA_OKI = 0x11801;",
      "AV_CODEC_ID_FFWAVESYNTH = 0x15800;", "AV_CODEC_ID_SONIC = 0x15801;",
      "AV_CODEC_ID_SONIC_LS = 0x15802;",    "AV_CODEC_ID_EVRC = 0x15803;",
      "AV_CODEC_ID_SMV = 0x15804;"};
  for (const char* old_line : old_lines) {
    EXPECT_EQ(std::string::npos, text.find(old_line)) << old_line;
  }
  EXPECT_NE(std::string::npos, text.find("AV_CODEC_ID_ADPCM_IMA_OKI = 0x11020;\n"));
  EXPECT_EQ(text, dump_codec_ids());
}

}  // namespace
