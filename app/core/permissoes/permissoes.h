#pragma once

// The AI permission scopes a piece of work runs in. So far the zone values a turn sets
// and reads (the project's permission scope and a companion's folder fence) and the
// demand of a capability, answered by the policy that installs itself; the permission
// rules themselves are still missing, and without them every demand is refused and
// every capability reads as "ask".

#include "core/permissoes/zona.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

// The capabilities the AI permission policy governs, in this order.
enum class Capacidade {
    terminalLocal,
    terminalSsh,
    redeExterna,
    navegador,
    aplicativos,
    controleAparelho,
    arquivos,
    controleRemoto,
    mcp,
    agentes,
    obsidian,
    mensagens,
};

// A capability refused to the AI; carries the capability and what was asked.
class SemPermissao : public std::runtime_error {
public:
    SemPermissao(Capacidade capacidade, const QString& detalhe)
        : std::runtime_error(QString(QStringLiteral("Sem permissão: ") + detalhe).toStdString()),
          capacidade(capacidade), detalhe(detalhe) {}
    const Capacidade capacidade;
    const QString detalhe;
};

// What the policy says of a capability.
enum class Permissao { negar, perguntar, permitir };

namespace Permissoes {

// The capability's stable key ("terminal_local", …) and a level's name ("negar", …).
QString chaveDe(Capacidade capacidade);
QString nomeDe(Permissao permissao);
// Every capability's key with the level the policy reads for it now, outside any scope:
// what a delegated worker inherits.
QMap<QString, QString> fotografia();

// Reads the policy's word on a capability in a zone's permission scope.
using Consulta = std::function<Permissao(Capacidade, const Zona&)>;
// The permission policy installs its reading here; none reads every capability as "ask".
void definirConsulta(Consulta consulta);
Permissao de(Capacidade capacidade, const Zona& zona);

// Whether the path lies inside the zone's folder fence: always, outside a fence;
// inside one, when the path (symbolic links resolved) is one of its folders or below one.
bool dentroDaCerca(const Zona& zona, const QString& caminho);

// Answers whether the capability is allowed for that detail (it may ask the person).
using Autorizador = std::function<QCoro::Task<bool>(Capacidade, QString)>;
// The permission policy installs itself here; none refuses everything.
void definirAutorizador(Autorizador autorizador);
// Returns when allowed; throws SemPermissao when refused.
QCoro::Task<> exigir(Capacidade capacidade, QString detalhe);

inline bool naCercaDaSinapse(const Zona& zona) {
    return zona.cercaDaSinapse.has_value();
}

// Runs `acao` with the permission owner and the project's catalogue identity as its scope.
template <typename T>
QCoro::Task<T> rodarNoProjeto(Zona zona, QString dono, QString identidade,
                              std::function<QCoro::Task<T>(Zona)> acao) {
    zona.donoDasPermissoes = std::move(dono);
    zona.projetoDasPermissoes = std::move(identidade);
    co_return co_await acao(std::move(zona));
}

// Runs `acao` inside a zone that fences file access to the companion's folders.
template <typename T>
QCoro::Task<T> rodarNaCercaDaSinapse(Zona zona, QStringList pastas,
                                     std::function<QCoro::Task<T>(Zona)> acao) {
    zona.cercaDaSinapse = std::move(pastas);
    co_return co_await acao(std::move(zona));
}

// Runs `acao` as the work of a worker in its own parallel work area.
template <typename T>
QCoro::Task<T> rodarNaTarefaParalela(Zona zona, std::function<QCoro::Task<T>(Zona)> acao) {
    zona.tarefaParalela = true;
    co_return co_await acao(std::move(zona));
}

} // namespace Permissoes
