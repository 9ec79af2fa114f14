#pragma once

// Short, anonymised problem reports sent to the account server when something goes
// wrong that people did not cause. Each report is cleaned of local paths, long quoted
// contents and secrets, de-duplicated by a 16-hex-digit signature, and sent at most
// once per signature and eight times per run, in the background, only while an
// account is signed in. Interface thread only; nothing here ever fails the caller.

#include "core/base/json.h"

#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

// What one run keeps of its reports (in the diagnostics the root keeps,
// core/diagnostico/diagnosticos_do_processo.h): the signatures already counted, how many were
// accepted and the probe of the test harness.
struct RelatosDoProcesso {
    QSet<QString> jaContou;
    int aceitos = 0;
    // By default the process's test mode.
    std::function<bool()> sobTeste;
    RelatosDoProcesso();
};

// The calls below reach the reports of the process's diagnostics as they are at the moment of
// the call; before the root installs them nothing is counted or sent.
class RelatoAutomatico {
public:
    // Counts one failure under `tipo` ("crash", "rede", "chat_falha", "ui_travada",
    // "modelo_trocado", "tarefa_longa", "conversa_duplicada") and place `onde`.
    static void contar(std::exception_ptr erro, const std::optional<QString>& pilha, const QString& onde,
                       const QString& tipo = QStringLiteral("crash"),
                       const std::optional<Json>& diagnosticoComprovante = std::nullopt);
    static void contar(const QString& erro, const std::optional<QString>& pilha, const QString& onde,
                       const QString& tipo = QStringLiteral("crash"),
                       const std::optional<Json>& diagnosticoComprovante = std::nullopt);

    // A failed chat turn; cancellations, refused keys, account refusals and tool-cycle
    // time limits are not reported. `origem` is the conversation's origin.
    static void contarFalhaDoChat(std::exception_ptr erro, const std::optional<QString>& pilha,
                                  bool canceladoPelaPessoa, const QString& origem);

    // "rede" for a network failure or a server error (LlmException of 500 and above), else "crash".
    static QString tipoDoErroSolto(std::exception_ptr erro);

    // The steps, public so each can be tested on its own.
    static bool ehRuidoDeTeste(const QString& textoDoErro, const QString& onde);
    static QString apenasNossoEcossistema(const QString& texto);
    static QString assinatura(const QString& tipo, const QString& onde, const QString& texto);
    static bool valeMandar(const QString& assinatura);
    static QString apenasNossaPilha(const QString& pilha);
    // "excecao=" of a chat failure report.
    static QString categoriaDoErro(std::exception_ptr erro);

    // Whether the process runs under the test harness: then nothing is sent. By
    // default true in test mode; a test that wants the report sent replaces it (on the
    // diagnostics the root has then: a remake brings back the default).
    static std::function<bool()>& rodandoSobTeste();
};
