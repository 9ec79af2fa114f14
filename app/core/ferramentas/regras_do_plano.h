#pragma once

// The rule files a plan-mode turn obeys: the instruction files a project keeps for coding
// agents, read from a local folder through the confined reader or from an SSH or network
// project through the mentions' reader, within 5 s and 48,000 characters (8,000 per file),
// secrets removed, as labelled blocks. Never fails: what cannot be read is left out.
//
// Not yet: plan reads of SSH and network folders list from the mention map; rule files local or
// over SSH (not network folders); verifiers found from marker files; no browser bridge for the
// browser tools.

#include "core/projetos/projeto.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AnfitriaoDasMencoes;

class RegrasDoPlano {
public:
    static constexpr qint64 kPrazoMs = 5'000;
    static constexpr qsizetype kCaracteres = 48'000;
    static constexpr qsizetype kReserva = 40;
    static constexpr qsizetype kPorArquivo = 8'000;

    // The files, in reading order ("AGENTS.md" only when asked for).
    static QStringList arquivos();

    // The blocks joined by a blank line, or the empty text; `aoLer` gets the name of each
    // file that made it into the answer. A remote project's files are read through `mencoes`.
    static QCoro::Task<QString> ler(AnfitriaoDasMencoes& mencoes, std::optional<Projeto> projeto,
                                    QString conversaId, std::function<void(QString)> aoLer,
                                    bool incluirAgents);

    // Test-only: the same with another budget and another reader of remote files.
    using LeitorRemoto = std::function<QCoro::Task<QString>(Projeto, QString, QString)>;
    static QCoro::Task<QString> lerParaTeste(std::optional<Projeto> projeto, QString conversaId,
                                             std::function<void(QString)> aoLer, bool incluirAgents,
                                             qint64 prazoMs, LeitorRemoto lerRemoto);
};
