package app;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The host build of LarkspindleLib2 in a real JVM: each native binds by its JNI name and
 * signature, and winsim's trace file shows the platform calls it made.
 */
class WindowsFuncJNITest {
  private static Path trace;

  @BeforeAll
  static void load() throws IOException {
    trace = Path.of(System.getenv("WINSIM_TRACE_FILE"));
    Files.deleteIfExists(trace);
    System.load(System.getProperty("larkspindle.library"));
  }

  private static List<String> traceLines() throws IOException {
    return Files.exists(trace) ? Files.readAllLines(trace) : List.of();
  }

  /** The trace lines that the call added. */
  private static List<String> traceOf(Runnable call) throws IOException {
    int before = traceLines().size();
    call.run();
    List<String> after = traceLines();
    return after.subList(before, after.size());
  }

  static Stream<Arguments> taps() {
    return Stream.of(
        Arguments.of("doMediaVolumeDown", (Runnable) WindowsFuncJNI::doMediaVolumeDown, 0xae),
        Arguments.of("doMediaVolumeUp", (Runnable) WindowsFuncJNI::doMediaVolumeUp, 0xaf),
        Arguments.of("doMediaVolumeMute", (Runnable) WindowsFuncJNI::doMediaVolumeMute, 0xad),
        Arguments.of("doMediaNextTrack", (Runnable) WindowsFuncJNI::doMediaNextTrack, 0xb0),
        Arguments.of(
            "doMediaPreviousTrack", (Runnable) WindowsFuncJNI::doMediaPreviousTrack, 0xb1),
        Arguments.of("doMediaStop", (Runnable) WindowsFuncJNI::doMediaStop, 0xb2),
        Arguments.of("doMediaPlayPause", (Runnable) WindowsFuncJNI::doMediaPlayPause, 0xb3),
        Arguments.of("doComputerSleep", (Runnable) WindowsFuncJNI::doComputerSleep, 0x5f));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("taps")
  void tapIsAnExtendedDownThenUp(String name, Runnable tap, int key) throws IOException {
    String k = String.format("0x%x", key);
    assertEquals(
        List.of("keybd_event(" + k + "," + k + ",0x1,0)", "keybd_event(" + k + "," + k + ",0x3,0)"),
        traceOf(tap));
  }

  /** winsim's trace line of a SendInput call with one keyboard record. */
  private static String sendKey(int vk, int flags) {
    return String.format("SendInput(1,keyboard,vk=0x%x,scan=0x0,flags=0x%x)", vk, flags);
  }

  @Test
  void keyPressDownAndUpAreOneKeyRecordEach() throws IOException {
    // -83 is how Java passes 0xAD.
    assertEquals(
        List.of(sendKey(0xad, 0)), traceOf(() -> WindowsFuncJNI.doKeyPressDown((byte) -83)));
    assertEquals(
        List.of(sendKey(0xad, 2)), traceOf(() -> WindowsFuncJNI.doKeyPressUp((byte) -83)));
  }
}
