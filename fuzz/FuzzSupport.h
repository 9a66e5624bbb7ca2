#pragma once
// What every fuzz target needs: the application object and a silent door to the person (set up
// once, by LLVMFuzzerInitialize), files in a scratch folder in memory, and a way to stop on a
// broken property that the sanitizers would not see.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace Fuzz {

// Call from LLVMFuzzerInitialize.
void Init(int *argc, char ***argv);

// The input written to a file of the scratch folder; the same name is used again by each run.
QString WriteInput(const QString &name, const uint8_t *data, size_t size);
// A path in the scratch folder (not created).
QString ScratchPath(const QString &name);

// Ends the run as a finding when a property of the reader does not hold.
void Check(bool holds, const char *what);

} // namespace Fuzz
