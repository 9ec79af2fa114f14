#pragma once

// What the tests give the permissions: the answers to their prompts, in place of the window's
// (named on the root's host as the window's start names its own), and a host of their own for
// permissions a case makes apart from the root's.

#include "core/permissoes/permissoes.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace apoio {

// Each answer left empty is a no.
class PedidosDeTeste final : public PedidosDasPermissoes {
public:
    std::function<QCoro::Task<bool>(Zona, Capacidade, PedidoDeAutorizacao)> autorizacao;
    std::function<QCoro::Task<bool>(Zona, QString, QString)> edicao;

    QCoro::Task<bool> pedirAutorizacao(Zona zona, Capacidade capacidade, PedidoDeAutorizacao pedido) override;
    QCoro::Task<bool> aprovarEdicao(Zona zona, QString caminho, QString previa) override;
};

// The process's store of the moment, the prompts it is given (none: every prompt is a refusal)
// and the current project the case sets (none by default).
class AnfitriaoDasPermissoesDeTeste final : public AnfitriaoDasPermissoes {
public:
    PedidosDasPermissoes* pedidos = nullptr;
    QString projeto;
    QString nomeDoProjeto;

    Store& store() override;
    PedidosDasPermissoes* pedidosDasPermissoes() override { return pedidos; }
    QString projetoAtual(const Zona&) override { return projeto; }
    QString nomeDoProjetoAtual(const Zona&) override { return nomeDoProjeto; }
};

// The ones named on the root's host now. After the permissions' reset (which names none) the
// next call names new, empty ones; those replaced are kept, since a prompt may still be waiting
// on them.
PedidosDeTeste& pedidosDeTeste();

// New permissions on the root's host for the next case: an empty cache, and no prompts named.
void reiniciarPermissoes();

} // namespace apoio
