#pragma once

// The sign-in dialog, from any screen, and the test for a guest (a device used without
// an account).

#include <QCoro/QCoroTask>

class AppState;
class Provedores;
class QWidget;
class SessaoDaConta;

namespace entrar {

// The account page in a dialog over the window of `contexto` (at most 460 × 720); true
// only when an account session was entered; a dismissed dialog gives false.
QCoro::Task<bool> abrirEntrar(QWidget* contexto, bool criando = false);

// True with no sync provider, no account snapshot and no account load in progress.
bool ehConvidado(const Provedores& provedores, const SessaoDaConta& sessao);
bool ehConvidado(const AppState& estado);

} // namespace entrar
