#pragma once

// The failure of a model transport, the tool loop or the account-server client.
// Its printed form (what()) is its readable text, as people see it.

#include "core/base/json.h"

#include <QString>
#include <exception>
#include <optional>

class LlmException : public std::exception {
public:
    explicit LlmException(QString mensagem, std::optional<int> status = std::nullopt,
                          std::optional<QString> tipo = std::nullopt,
                          std::optional<Json> detalhes = std::nullopt);

    // The failure of an HTTP answer: text from transport::textoHumanoDoErro, the provider's
    // error object as details and its "type" as the kind. `daCasa`: the answer came from
    // the house server (only its 402 speaks of the house balance).
    static LlmException http(int status, const QString& corpo, bool daCasa = true);

    const char* what() const noexcept override { return _utf8.constData(); }

    // A network failure as callers recognise one: kind "rede", or no status and the
    // head-timeout text.
    bool deRede() const;

    QString mensagem;
    std::optional<int> status;
    std::optional<QString> tipo;  // "rede", "checkpoint_tempo" or the provider's error type
    std::optional<Json> detalhes; // the provider's error object
    // Set only when no connection could be made or kept: the socket's own reason.
    std::optional<QString> motivoDoSocket;

private:
    QByteArray _utf8;
};

namespace transport {

inline constexpr char16_t kTipoRede[] = u"rede";
inline constexpr char16_t kTipoCheckpointTempo[] = u"checkpoint_tempo";
// No response head within the limit.
inline constexpr char16_t kTextoDemorouDemais[] =
    u"A resposta demorou demais e foi encerrada. Tente de novo.";
// No connection made within PedidoHttp::limiteConexaoMs.
inline constexpr char16_t kTextoConexaoDemorou[] =
    u"A conexão com o servidor demorou demais e foi encerrada. Confira a rede e tente de novo.";

// Readable text of an HTTP failure of any HTTP caller. `daCasa`: the answer came from
// the house server (only there does a 402 mean the house balance ran out).
QString textoHumanoDoErro(int status, const QString& corpo, bool daCasa = true);

} // namespace transport
