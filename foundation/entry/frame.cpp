/*
 * Gives the filter frame its COM and translator hooks, which do nothing here, and its
 * exception-to-code mapping.
 */
#include "foundation/entry/frame.h"

bool ComInitialize() { return false; }

void ComUninitialize() {}

void UninitializeComIfNeeded(bool owed) {
  if (owed) ComUninitialize();
}

SeTranslator InstallSeTranslator() { return {}; }

void RestoreSeTranslator(SeTranslator) {}

int ResultOfCurrentException() {
  try {
    // Rethrowing lets the handlers sort by type; with no exception in flight, this calls
    // std::terminate.
    throw;
  } catch (const CFError& error) {
    return error.code;
  } catch (const std::bad_alloc&) {
    return FILTER_OUT_OF_MEMORY;
  } catch (const platform::ComError& error) {
    return error.Error() == E_OUTOFMEMORY ? FILTER_OUT_OF_MEMORY : FILTER_INTERNAL;
  } catch (...) {
    return FILTER_INTERNAL;
  }
}
