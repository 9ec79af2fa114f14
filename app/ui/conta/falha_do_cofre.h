#pragma once

// The sentence a page shows when the desktop's vault did not keep a key.

#include "data/store_cofre.h"

#include <QString>

// A locked or missing keyring tells the person what to do about it; any other failure
// says the vault did not answer. Either way the sentence says the key was not kept.
QString fraseDaChaveNaoGuardada(CofreIndisponivel::Causa causa);
