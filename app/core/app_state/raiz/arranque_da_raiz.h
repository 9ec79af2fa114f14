#pragma once

// The start-up stage the splash shows: the root's one, made on first use and kept for the
// whole process (core/app_state/boot.cpp). The boot and the window's start set it; the splash
// follows it.

class ArranqueLumora;

ArranqueLumora& arranqueDaRaiz();
// Test-only: a fresh one takes its place, at the stage a new process starts with.
void refazerArranqueDaRaiz();
