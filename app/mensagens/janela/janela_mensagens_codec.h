#pragma once

// The documents that carry a conversation between the main process and its detached messages
// window: written in the main process, read back strictly in the window. A document of the
// wrong shape, or of another conversation than the window's, is refused whole with a
// json::ErroDeFormato naming the problem ("alvo_janela_invalido", …), so the window never
// shows a half-read or foreign conversation.

#include "core/base/json.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/registros_mensagens.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The conversation a window serves: the signed-in account of the main process, the channel
// account (inbox) id and the conversation id.
struct AlvoConversaMensagens {
    QString contaLumora;
    QString caixaId;
    QString conversaId;
    // The part of the channel account id before the first ":" (the whole id without one).
    QString canal() const;
    bool operator==(const AlvoConversaMensagens&) const = default;
};

// How the window must look: theme mode ("system", "light", "dark"), text scale (0.5 to 3.0),
// language ("pt", "en", "es", "ja") and the main process's id (above 0).
struct AparenciaJanelaConversa {
    QString tema = QStringLiteral("system");
    double escalaFonte = 1.0;
    QString idioma = QStringLiteral("pt");
    qint64 pidPai = 1;

    Json paraJson() const;
    // Anything else fails with "aparencia_janela_invalida".
    static AparenciaJanelaConversa deJson(const Json& valor);
};

// One read of a conversation: its revision, record, one page of at most 200 messages and
// the pinned message.
struct LeituraConversaMensagens {
    qint64 revisao = 0;
    std::optional<ConversaMsg> conversa;
    QList<MensagemMsg> mensagens;
    std::optional<MensagemMsg> fixada;
};

struct ModoEfetivoConversa {
    QString modo = QStringLiteral("desligado");
    bool comRegras = false;
    bool precisaDeVoce = false;
};

// Who handles the conversation. The empty value (before anything was read, and once the
// window lost its session) has no maps, no labels, mode "padrao" and in force "desligado".
struct EstadoOperacionalConversa {
    std::optional<Json> quemResponde; // "nome", "estado", "ate"
    std::optional<Json> atribuida;    // "id", "nome"
    std::optional<Json> precisa;      // "motivo"
    QStringList etiquetas;
    QString modoEscolhido = QStringLiteral("padrao");
    ModoEfetivoConversa modoEfetivo;
};

// The outcome of a send: the message the server accepted, whether the send had been stored
// before it went out (nothing more was stored), and whether storing it on this device failed
// after the server accepted it.
struct EnvioDaConversa {
    std::optional<MensagemMsg> mensagem;
    bool intencaoJaGuardada = false;
    bool falhaPersistenciaLocal = false;
};

class CodecJanelaConversa {
public:
    static Json mensagem(const MensagemMsg& m);
    static Json conversa(const ConversaMsg& c);
    static Json conta(const ContaMensageiro& c);
    static Json leitura(const LeituraConversaMensagens& l);
    static Json operacional(const EstadoOperacionalConversa& o);
    static Json envio(const EnvioDaConversa& e);
    // {"alvo", "aparencia", "conta", "leitura", "operacional"}: the result of "ler".
    static Json retrato(const AlvoConversaMensagens& alvo, const AparenciaJanelaConversa& aparencia,
                        const ContaMensageiro& conta, const LeituraConversaMensagens& leitura,
                        const EstadoOperacionalConversa& operacional);

    static MensagemMsg lerMensagem(const Json& valor,
                                   const std::optional<AlvoConversaMensagens>& alvo = std::nullopt);
    static ConversaMsg lerConversa(const Json& valor, const AlvoConversaMensagens& alvo);
    static ContaMensageiro lerConta(const Json& valor, const AlvoConversaMensagens& alvo);
    static LeituraConversaMensagens lerLeitura(const Json& valor, const AlvoConversaMensagens& alvo);
    static EstadoOperacionalConversa lerOperacional(const Json& valor);
    static EnvioDaConversa lerEnvio(const Json& valor, const AlvoConversaMensagens& alvo);

    // Reading primitives, also for other command results.
    static const Json& mapa(const Json& valor); // "objeto_janela_invalido"
    static QString texto(const Json& objeto, const char* chave,
                         const QString& padrao = {});             // "texto_janela_invalido"
    static qint64 inteiro(const Json& objeto, const char* chave); // "inteiro_janela_invalido"
    static QStringList textos(const Json& valor);                 // "lista_janela_invalida"
    static void conferirAlvo(const Json& objeto, const AlvoConversaMensagens& alvo); // "alvo_janela_invalido"
};
