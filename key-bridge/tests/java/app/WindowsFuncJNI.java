package app;

/** The natives of LarkspindleLib2, as the application declares them. */
public final class WindowsFuncJNI {
  private WindowsFuncJNI() {}

  public static native void doMediaVolumeDown();

  public static native void doMediaVolumeUp();

  public static native void doMediaVolumeMute();

  public static native void doMediaNextTrack();

  public static native void doMediaPreviousTrack();

  public static native void doMediaStop();

  public static native void doMediaPlayPause();

  public static native void doComputerSleep();

  /** Codes 0x80 to 0xFF are passed as negative bytes. */
  public static native void doKeyPressDown(byte keyCode);

  public static native void doKeyPressUp(byte keyCode);
}
