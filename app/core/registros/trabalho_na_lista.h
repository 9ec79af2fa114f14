#pragma once

// The work state of a conversation (or a project) as the conversation list shows it.

#include <QHash>
#include <QString>
#include <functional>

enum class TrabalhoNaLista { parado, rodando, falhou };

namespace trabalho_na_lista {

// The state of each non-empty project of the conversations in `porConversa`: running
// when any of them runs, else failed when any failed, else stopped. `projetoDe` gives a
// conversation's project ("" for none).
QHash<QString, TrabalhoNaLista> trabalhoPorProjeto(const QHash<QString, TrabalhoNaLista>& porConversa,
                                                   const std::function<QString(const QString&)>& projetoDe);

} // namespace trabalho_na_lista
