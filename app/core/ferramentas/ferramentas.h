#pragma once

// The tool executor the turns use: the catalogue of tools offered to a model, their
// progress labels and guidance text, and the execution of one call. So far the
// catalogue holds only the project reads ("ler_arquivo", "listar_pasta") and the
// task view ("ver_tarefas"); any other name answers a failed result.

#include "core/projetos/projeto.h"
#include "llm/transport_tipos.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace ferramentas {

// The built-in tools offered in this mode, in catalogue order. Outside code mode the
// file tools are left out.
QList<FerramentaSpec> especsDoCatalogo(bool modoCodigo);
// False for the device-control tools this desktop cannot serve.
bool ferramentaDisponivelNestaPlataforma(const QString& nome);
// Whether the tool changes something (unknown names count as effectful).
bool ferramentaTemEfeito(const QString& nome);
// The progress label of a running call.
QString rotuloEmCurso(const PedidoFerramenta& pedido);
// The guidance paragraph for the offered tools; empty without tools.
QString instrucaoDeFerramentas(const QList<FerramentaSpec>& ferramentas,
                               const std::optional<Projeto>& projeto);

} // namespace ferramentas

class Ferramentas {
public:
    static Ferramentas& instance();

    // Runs one call in the turn's project. Never throws for a refused or failed call:
    // the result says why. Unreadable arguments run nothing.
    QCoro::Task<RespostaFerramenta> atender(PedidoFerramenta pedido, QString conversaId,
                                            std::optional<Projeto> projeto, QString nomeDoProjeto,
                                            QString turnoId);
    // One tool by name outside a turn, for the composer's page mentions: so far only
    // "ler_pagina" ({"url"}); any other name answers a failed result. Never throws.
    QCoro::Task<RespostaFerramenta> executar(QString nome, Json argumentos, QString conversaId);
    // The conversation whose terminal and tasks a call uses.
    QString conversaDeExecucao(const QString& conversaId) const { return conversaId; }

private:
    Ferramentas() = default;
};
