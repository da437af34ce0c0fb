#pragma once
// The CPU type menu's commands over the processor-information library. Every
// command loads the library at its start and releases it before it ends;
// nothing carries over from one command to the next. A missing library or
// entry throws PlatformError before anything is shown.

#include "PerformanceCounter.h"
#include "Prompts.h"

#include <QString>

class ProcessorInfo {
public:
    // `counter` times the stability test; tests replace the steady clock.
    explicit ProcessorInfo(Prompts &prompts, PerformanceCounter counter = readSteadyCounter);

    // "Intel Clone CPU Family ", "Intel CPU Family <n>" or "CPU Family <n>".
    // Shows nothing.
    QString ProcessorFamilyText();

    // Bit 23 of the feature word. Shows nothing.
    bool ProcessorHasMMX();

    // The whole speed command: the speed box, the question, and on Yes the
    // 1000 test measurements and their stability report. The library stays
    // loaded until the last box has been answered.
    void MeasureProcessorSpeed();

    // The family box; the library is released before it shows.
    void showProcessorFamily();

    // The MMX box; the library is released before it shows.
    void showMMX();

private:
    Prompts &prompts_;
    PerformanceCounter counter_;
};
