package com.brumwald.quaversmith;

/** Stands in for the real class: the test calls the natives with it. */
public class FFURLInputStream extends FFNativeInputStream {}
