// Linked into vorel-cli-test: the faults its environment names are in place before main runs,
// so that the program is the plain vorel-cli in every other respect.
#include "fixtures/FaultsFromEnvironment.h"

namespace {

const bool kFaultsInstalled = (vorel::fault::InstallFaultsNamedInEnvironment(), true);

}  // namespace
