#pragma once

// A website chat's configuration as the server keeps it (a JSON object read and sent as it
// is, never changed in place), its server client, and the routines the chat screens share:
// the chat's colour, the logo made small before it travels, and the advanced groups with the
// defaults the server may have left out. The app keeps no copy of a chat on disk.

#include "core/base/json.h"
#include "mensagens/mensagens_api.h"

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The website chats' server client: each operation is one request of the inbox API in the
// given session; failures reach the caller as MensagensApi::pedir throws them. Chat ids go
// into paths as one percent-encoded segment, so an id from an answer cannot reach another
// route of the API under the person's key.
class ChatsDoSite {
public:
    ChatsDoSite() = delete;
    // GET "/site"; the answer (its "chats").
    static QCoro::Task<Json> listar(SessaoDeMensagens sessao);
    // POST "/site" (no id) or PATCH "/site/<id>", the same whole body either way; the answer
    // ("id", "aviso_ia").
    static QCoro::Task<Json> salvar(SessaoDeMensagens sessao, std::optional<QString> id, Json corpo);
    // DELETE "/site/<id>".
    static QCoro::Task<> apagar(SessaoDeMensagens sessao, QString id);
    // POST "/site/<id>/logo" {"dados": the bytes in standard Base64}.
    static QCoro::Task<> trocarLogo(SessaoDeMensagens sessao, QString id, QByteArray bytes);
    // DELETE "/site/<id>/logo".
    static QCoro::Task<> tirarLogo(SessaoDeMensagens sessao, QString id);
};

namespace chat_do_site {

inline constexpr int kLadoDaLogo = 256;

// The chats of a list answer, in the server's order (entries that are not objects skipped).
QList<Json> chatsDe(const Json& resposta);

// A chat's colour from its text: the first "#" dropped, the rest read as hexadecimal, its
// low 24 bits at full opacity; #4F46E5 when it does not read.
QColor _corDe(const QString& texto);

// The logo as the chat sends it: the first frame at exactly 256 x 256 (the aspect ratio is
// not kept), as PNG; the bytes as they came when they do not decode or encode.
QByteArray reduzirLogoAgora(const QByteArray& bytes);
// The same off the interface thread.
QCoro::Task<QByteArray> reduzirLogo(QByteArray bytes);

// The accessors of a stored chat, with the defaults a stored chat reads as.
bool ativo(const Json& chat);     // only false switches it off
QString modoDe(const Json& chat); // "desligado" when absent
Json horarioDe(const Json& chat); // the five keys of the business hours
Json configuracaoAvancadaDoSite(const std::optional<Json>& chat);

} // namespace chat_do_site
