#pragma once

// Plan mode: a turn that may only read. It is a value of the work's zone, so two turns
// running at once never see each other's mode.

#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

class Permissoes;

namespace ModoPlano {

// On only when the zone's value is exactly true.
inline bool ativo(const Zona& zona) {
    return zona.modoPlano.value_or(false);
}

// The four tools plan mode allows.
const QStringList& leituras();

// Outside plan mode every tool; in plan mode only the four reads.
bool permite(const Zona& zona, const QString& ferramenta);

// Runs `acao` in a zone where plan mode has the value `ligado`.
template <typename T>
QCoro::Task<T> comModo(Zona zona, bool ligado, std::function<QCoro::Task<T>(Zona)> acao) {
    co_return co_await acao(zona.comModoPlano(ligado));
}

template <typename T> QCoro::Task<T> somenteLeitura(Zona zona, std::function<QCoro::Task<T>(Zona)> acao) {
    co_return co_await comModo<T>(std::move(zona), true, std::move(acao));
}

// A plan approved on another device starts here only once the person, shown the plan on
// this device, confirms it (asked even with the agents door open; a closed door refuses).
// A plan the person declines is not asked again while the program runs. The confirmation is
// asked of `permissoes`.
QCoro::Task<bool> confirmarPlanoDeOutroAparelho(Permissoes& permissoes, QString conversaId,
                                                QString aprovacaoId, QString texto);
// Test-only: forgets the declined plans.
void esquecerRecusasParaTeste();

} // namespace ModoPlano
