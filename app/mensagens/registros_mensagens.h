#pragma once

// The inbox records: one message or internal note of a business conversation (MensagemMsg)
// and one conversation with the metadata the inbox list shows (ConversaMsg). The store keeps
// their keys, times and counters in plain columns and the rest as a sealed JSON object; the
// JSON forms here are those objects, key for key.

#include "core/base/json.h"
#include "mensagens/site/perfil_visitante_site.h"

#include <QString>
#include <QStringList>
#include <optional>

struct ContaMensageiro;

class MensagemMsg {
public:
    QString conta_id;
    QString conversa_id;
    QString id;
    qint64 ts = 0;
    bool minha = false;
    bool interna = false;
    QString origem;
    QString tipo = QStringLiteral("text");
    QString texto;
    QString midia_id;
    QString midia_mime;
    QString midia_nome;
    QString midia_miniatura;
    qint64 midia_tamanho = 0;
    bool voz = false;
    QString status;
    QString erro;
    QString responde_a;
    QString reacao;
    QString minha_reacao;
    QString por_id;
    QString por_nome;
    bool pela_ia = false;
    QString autor_tipo;
    bool ocultada = false;

    static MensagemMsg deDados(const QString& conta_id, const QString& conversa_id, const Json& dados,
                               const QString& id, bool interna, bool minha, const QString& status, qint64 ts);
    static MensagemMsg deEvento(const Json& evento);
    // The 18 keys of the sealed message data, in their order.
    Json dadosJson() const;

    // "visitante", "ia" or "humano".
    QString autorEfetivo() const;
    bool enviadaPelaEquipe() const { return autorEfetivo() != u"visitante"; }
    bool conteudoOcultado() const;
    QString previa() const;
};

class ConversaMsg {
public:
    QString conta_id;
    QString conversa_id;
    QString nome_perfil;
    QString nome_agenda;
    QString origem_site;
    QString previa;
    bool previa_minha = false;
    QString previa_autor;
    QString previa_por_id;
    QString previa_por_nome;
    QString estado = QStringLiteral("aberta");
    QString departamento;
    QString foto;
    QStringList etiquetas;
    bool spam = false;
    bool arquivada_site = false;
    qint64 revisao_site = 0;
    qint64 exclusao_site_ate = 0;
    qint64 ultimo_em = 0;
    qint64 nao_lidas = 0;
    bool acompanhada = false;
    qint64 ultima_entrada_em = 0;
    QString ultima_entrada_id;
    QString rascunho;
    QString fixada_local;
    std::optional<PerfilVisitanteSite> perfil_visitante;
    std::optional<Json> sugestao_ia; // an object: "texto", "agente", "agente_nome", "ts"

    // A conversation no row holds yet: both ids, estado "aberta", everything else empty.
    static ConversaMsg nova(const QString& conta_id, const QString& conversa_id);

    // The 19 keys of the sealed metadata, then "perfil_visitante" and "sugestao_ia" when present.
    Json metaJson() const;

    QString chave() const { return conta_id + u'|' + conversa_id; }
    QString canal() const;
    bool concluida() const { return estado == u"concluida"; }
    bool noArquivoSite() const { return canal() == u"site" && (arquivada_site || concluida()); }
    QString nome() const;
    // Up to two upper-case initials of the name for an avatar ("#" when it has no word).
    QString iniciais() const;
    QString nomeComOrigem(const ContaMensageiro* conta) const;
    QString previaComAutor(const QString& eu) const;
    // Seconds left of the 24-hour service window and of a human agent's 7-day window, at
    // `agoraS` (now when none).
    qint64 janelaS(std::optional<qint64> agoraS = std::nullopt) const;
    qint64 humanoS(std::optional<qint64> agoraS = std::nullopt) const;
};

namespace registros_mensagens {
// The channel of a channel account id: its part before the first ":".
QString canalDe(const QString& conta_id);
// How the records read a key of a JSON object (anything else reads as missing): its text
// form ("" when missing), true only for the boolean true, a number truncated to an integer
// (0 when missing, not a number or out of range).
QString textoDe(const Json& objeto, const char* chave);
bool verdade(const Json& objeto, const char* chave);
qint64 truncado(const Json& objeto, const char* chave);
} // namespace registros_mensagens
