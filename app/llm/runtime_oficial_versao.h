#pragma once

// The versions of the vendors' command-line agents and their update through the official
// npm package. Partial: what keeping the agents current needs; running an agent is the
// official runtime transport's.

#include "core/texto/texto_traduzivel.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

struct VersaoDoRuntime {
    QString instalada; // numeric form, "" when not installed
    QString ultima;    // latest on the npm registry, "" when unknown
    bool disponivel = false;
};

struct ResultadoAtualizacaoRuntime {
    bool sucesso = false;
    QString versaoAntes;
    QString versaoDepois;
    QString mensagem;
    QString passoManual;
};

class RuntimeOficial {
public:
    // Executable of a runtime id: "qwen" for the three qwen ids; other ids unchanged.
    static QString comando(const QString& runtimeId);
    // The npm package of codex, claude, gemini, copilot and the qwen ids.
    static std::optional<QString> pacoteNpmOficial(const QString& runtimeId);
    // Desktop systems run every agent.
    static bool suportadoNoDispositivo(const QString&) { return true; }
    // "<comando> --version" (8 s); "" when missing or failing.
    static QCoro::Task<QString> versaoInstalada(QString runtimeId);
    // Never fails: unknown parts are empty, and then no update is available.
    static QCoro::Task<VersaoDoRuntime> conferirVersao(QString runtimeId);
    // "npm install -g <package>@latest", every output line to `aoLinha`; one update at a
    // time in the whole process.
    static QCoro::Task<ResultadoAtualizacaoRuntime> atualizar(QString runtimeId,
                                                              std::function<void(QString)> aoLinha = {});

    // The dotted number found in a version text ("codex-cli 0.41.0" -> "0.41.0").
    static QString numeroDaVersao(const QString& texto);
    // -1, 0 or 1 comparing dotted numbers part by part.
    static int comparar(const QString& a, const QString& b);

    static constexpr char16_t kEmAndamento[] = TEXTO_TRADUZIVEL(u"Já existe uma atualização em andamento.");
    static constexpr char16_t kNaoEncontrado[] =
        TEXTO_TRADUZIVEL(u"Cliente oficial não encontrado neste computador.");
    static constexpr char16_t kSemAutomatica[] =
        TEXTO_TRADUZIVEL(u"Este cliente não oferece atualização automática neste computador.");
};
