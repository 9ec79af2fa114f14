#pragma once

// The work state of a conversation (or a project) as the conversation list shows it.

enum class TrabalhoNaLista { parado, rodando, falhou };
