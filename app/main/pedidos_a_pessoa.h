#pragma once

// What start-up installs so that work can wait for the person: the notice that the
// assistant is waiting, and the two prompts of the AI permissions (a capacity prompt and
// the approval of one file change), each shown over the main window while the
// conversation it runs for is marked as waiting for the person.

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace pedidos_a_pessoa {

// Announces, when the app is not in front, that the assistant waits for the person; the
// text leaves the device with its secrets redacted.
void _avisarQuePrecisaDeVoce(const QString& texto);
// Whether the app is in front (the application state); tests replace it.
std::function<bool()>& naFrenteParaTeste();

// Loads the permissions and gives them their two prompts over `janela`; without a window
// every prompt answers no.
void ligarPermissoes(QPointer<QWidget> janela);

// Questions the AI asks the person are shown over `janela` while their conversation is
// marked as waiting; without a window nobody answers.
void ligarPerguntas(QPointer<QWidget> janela);

// The SSH questions over `janela`: an unknown or changed host identity, and whether Lumora
// may keep its folder on a server; without a window a new identity is trusted, a changed
// one refused and nothing is written on a server.
void ligarServidoresSsh(QPointer<QWidget> janela);

} // namespace pedidos_a_pessoa
