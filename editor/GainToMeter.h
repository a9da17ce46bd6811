#pragma once

/** Meter position 0..1 of a linear gain: linear in decibels from floorDb (0) up to 0 dB (1);
    silence and anything at or below the floor give 0, gains above 1 give 1. Pure; floorDb < 0. */
float gainToMeter (float gain, float floorDb);
