#pragma once

// The sign-in dialog, from any screen, and the test for a guest (a device used without
// an account).

#include "core/app_state/servicos.h"

#include <QCoro/QCoroTask>

class Provedores;
class QWidget;
class SessaoDaConta;

namespace entrar {

// The account page in a dialog over the window of `contexto` (at most 460 × 720); true
// only when an account session was entered; a dismissed dialog gives false.
QCoro::Task<bool> abrirEntrar(QWidget* contexto, bool criando = false,
                              SessaoDaConta& sessao = servicos::sessaoDaConta());

// True with no sync provider, no account snapshot and no account load in progress.
bool ehConvidado(const Provedores& provedores = servicos::provedores(),
                 const SessaoDaConta& sessao = servicos::sessaoDaConta());

} // namespace entrar
