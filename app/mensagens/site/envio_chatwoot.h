#pragma once

// Text sends of a website chat served through the helpdesk bridge. Such a send is one
// idempotent operation: the message is first stored on this device as "sending" under
// "cw-op:" + a fresh operation id, then posted with that id, and the server's report on the
// operation decides the stored status. When the outcome cannot be known (a time-out, a broken
// connection, an unreadable report) the message is kept "uncertain", and asking again
// consults the same operation instead of posting a second copy. Every step runs in the
// caller's messaging session and re-checks the inbox and the person's role after each wait.
// Also the small table of the website chat's texts.

#include "core/base/erros.h"
#include "core/base/json.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/registros_mensagens.h"

#include <QCoro/QCoroTask>
#include <QString>

struct ContaMensageiro;
class MensagensEstado;

// A website-chat send is stored on this device but its sending could not be finished or
// confirmed; the person checks its state before sending again. A state error, so screens and
// tools show its text.
class IntencaoSiteJaGuardada : public ErroDeEstado {
public:
    IntencaoSiteJaGuardada();
    static QString texto();
};

class EnvioSiteChatwoot {
public:
    static constexpr qint64 kPrazoMs = 20'000;
    static constexpr int kMaiorTexto = 2'000; // Unicode code points

    // The stored record with its final status ("sent", "failed" or "uncertain", or a stronger
    // one the store already held). Refusals before anything is stored are a state error
    // with "A mensagem não foi enviada.". `estado` is the inbox that keeps the record.
    static QCoro::Task<MensagemMsg> enviarTexto(MensagensEstado& estado, SessaoDeMensagens sessao,
                                                ContaMensageiro conta, QString conversaId, QString texto,
                                                QString aparelho, bool pelaIa, QString respondeA,
                                                QString sugestao);
    // The stored record of a bridge send, after consulting its operation when it is still
    // "sending" or "uncertain" (unchanged, and nothing asked, otherwise).
    static QCoro::Task<MensagemMsg> consultar(MensagensEstado& estado, SessaoDeMensagens sessao,
                                              ContaMensageiro conta, MensagemMsg mensagem, QString aparelho);

    // The operation id of a local bridge-send id ("" when it is not one).
    static QString operacaoParaTeste(const QString& id);

private:
    // Reads an operation report into the record; a report that does not hold together is a
    // format error "cw_operacao_resposta".
    static void _aplicarResposta(MensagemMsg& m, const Json& resposta);
    static void _incerta(MensagemMsg& m);
};

namespace envio_chatwoot_textos {
// The website chat's own texts: Portuguese as it is, Japanese for "ja", English for every
// other language; a text the table does not hold comes back unchanged.
QString textoEnvioSite(const QString& portugues);
} // namespace envio_chatwoot_textos
