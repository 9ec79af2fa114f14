/*
 * Turns the state of a conversation, its messages and its channel account into what a messages
 * screen shows: action and menu entries, subtitle, warning strips, ticks, author names, and media
 * names and types. The functions keep nothing between calls beyond constant tables, and those that
 * depend on the time take it as agoraS, in seconds. The offered actions flow from acoesDaConversa
 * into menuDaConversa, which adds labels and entries of its own. Live activity is read from the
 * JSON of the operational state through mapaDe, so an absent or malformed value counts as nobody
 * active.
 */
#include "mensagens/conversa/conversa_mensagens.h"

#include "core/texto/idioma.h"
#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/mensageiros.h"
#include "mensagens/visual_mensagens.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

using namespace Qt::StringLiterals;
using registros_mensagens::textoDe;
using registros_mensagens::truncado;

namespace conversa_mensagens {

// A reread of a list already grown to a page or more asks for what is loaded plus five, so older
// messages on screen are not cut off and a few new ones fit.
int limiteDaLeitura(bool primeira, int carregadas) {
    if (primeira || carregadas < kPagina) return kPagina;
    return carregadas + 5;
}

// Counts back from the end of the customer's messages only, so the list must run from oldest to
// newest. With 5 customer messages and 2 unread the index is 3, the fourth of them. No unread
// count or no customer message gives none.
std::optional<QString> primeiraNaoLida(const QList<MensagemMsg>& mensagens, qint64 naoLidas) {
    if (naoLidas <= 0) return std::nullopt;
    QList<const MensagemMsg*> doCliente;
    for (const MensagemMsg& m : mensagens)
        if (m.autorEfetivo() == u"visitante") doCliente << &m;
    if (doCliente.isEmpty()) return std::nullopt;
    const qint64 n = doCliente.size();
    // The unread count can exceed what is loaded: 9 unread with 5 loaded gives -4, clamped to 0,
    // so the oldest loaded customer message is marked.
    const qint64 i = std::clamp<qint64>(n - naoLidas, 0, n - 1);
    return doCliente[i]->id;
}

// Matches "site:w" followed by exactly 16 lowercase hex digits; uppercase digits do not match. The
// pattern is static so it is built once.
bool siteLegado(const QString& contaId) {
    static const QRegularExpression legado(u"^site:w[0-9a-f]{16}$"_s);
    return legado.match(contaId).hasMatch();
}

// Without an account, or with a role other than these three, the answer is no.
bool podeResponder(const std::optional<ContaMensageiro>& conta) {
    if (!conta) return false;
    const QString p = conta->papel();
    return p == u"dono" || p == u"administrar" || p == u"responder";
}

// The order of the result is the order of the menu. A legacy site conversation that is open and
// with the AI gives assumir, transferir, concluir, etiquetas, bloquear.
QStringList acoesDaConversa(const ContextoDasAcoes& c) {
    if (c.siteChatwoot || !c.podeResponder) return {};
    const EstadoOperacionalConversa& op = c.operacional;
    // Any one of these is enough to offer the hand-back instead of the take-over: the state says a
    // person has it, a person is needed, or the AI mode was switched off.
    const bool comPessoa =
        c.estado == u"pessoa" || op.precisa.has_value() || op.modoEscolhido == u"desligado";
    QStringList r;
    // Only a concluded legacy conversation swaps the hand-over actions for reopening; a concluded
    // one on another channel keeps them.
    if (c.legado && c.estado == u"concluida") {
        r << u"reabrir"_s;
    } else {
        r << (comPessoa ? u"devolver"_s : u"assumir"_s) << u"transferir"_s;
        if (c.legado) r << u"concluir"_s;
    }
    r << u"etiquetas"_s;
    if (c.legado) r << u"bloquear"_s;
    return r;
}

// An id without a label here comes back as its own text, so a new action in acoesDaConversa needs
// an entry here too.
QString rotuloDaAcao(const QString& id) {
    if (id == u"reabrir") return u"Reabrir"_s;
    if (id == u"devolver") return u"Devolver à IA"_s;
    if (id == u"assumir") return u"Assumir"_s;
    if (id == u"transferir") return u"Transferir"_s;
    if (id == u"concluir") return u"Concluir"_s;
    if (id == u"etiquetas") return u"Etiquetas"_s;
    if (id == u"bloquear") return u"Spam / Bloquear"_s;
    return id;
}

QList<EntradaDoMenu> menuDaConversa(const ContextoDasAcoes& c, bool ocupado, bool compartilhada) {
    QList<EntradaDoMenu> r;
    for (const QString& id : acoesDaConversa(c)) {
        // The hand-over strip offers the hand-back while a person is needed.
        if (id == u"devolver" && c.operacional.precisa) continue;
        if (id == u"reabrir" && c.siteChatwoot) continue;
        // The "acao:" prefix tells these entries apart from "resumir" and "nota". While ocupado is
        // set they stay listed but disabled.
        r << EntradaDoMenu{u"acao:"_s + id, rotuloDaAcao(id), !ocupado};
    }
    // Summarising is added outside acoesDaConversa, so it is offered even to someone who may not
    // reply.
    if (!c.siteChatwoot) r << EntradaDoMenu{u"resumir"_s, u"Resumir conversa"_s, true};
    if (compartilhada && c.podeResponder) r << EntradaDoMenu{u"nota"_s, u"Nota interna"_s, true};
    return r;
}

namespace {

// The pointer refers into the optional passed in, so it holds only while that value lives
// unchanged.
const Json* mapaDe(const std::optional<Json>& j) {
    return j && j->is_object() ? &*j : nullptr;
}

} // namespace

QString atividadeAoVivo(const EstadoOperacionalConversa& op, qint64 agoraS) {
    const Json* q = mapaDe(op.quemResponde);
    if (!q) return {};
    const qint64 ate = truncado(*q, "ate");
    // A limit of zero or below never expires. The limit itself still counts as live: with ate at
    // 100, the activity shows at 100 and is gone at 101.
    if (ate > 0 && ate < agoraS) return {};
    QString estado = textoDe(*q, "estado");
    if (estado.isEmpty()) estado = u"digitando"_s;
    const QString nome = textoDe(*q, "nome");
    if (estado == u"gravando") return nome + u' ' + idioma::t(u"gravando áudio…"_s);
    if (estado == u"pensando") return idioma::t(u"IA pensando…"_s);
    if (estado == u"conferindo") return idioma::t(u"Conferindo informações…"_s);
    if (estado == u"escrevendo") return idioma::t(u"IA escrevendo…"_s);
    // Also reached by a state that none of the tests above know, which is then worded as typing.
    return nome + u' ' + idioma::t(u"digitando…"_s);
}

// These are the states that atividadeAoVivo words without a person's name; a new AI state has to
// be added in both.
bool atividadeDaIa(const EstadoOperacionalConversa& op) {
    const Json* q = mapaDe(op.quemResponde);
    if (!q) return false;
    const QString e = textoDe(*q, "estado");
    return e == u"pensando" || e == u"escrevendo" || e == u"conferindo";
}

QString subtitulo(const QString& nomeDoCanal, const std::optional<ContaMensageiro>& conta,
                  const std::optional<ConversaMsg>& conversa, const EstadoOperacionalConversa& op,
                  qint64 agoraS) {
    QStringList partes{nomeDoCanal};
    if (conta) partes << conta->origem(conversa ? conversa->origem_site : QString());
    if (conversa) partes << visual_mensagens::rotuloDoEstadoDaConversa(conversa->estado);
    if (const QString a = atividadeAoVivo(op, agoraS); !a.isEmpty()) partes << a;
    if (const Json* at = mapaDe(op.atribuida))
        partes << idioma::t(u"Atribuída a"_s) + u' ' + textoDe(*at, "nome");
    if (!op.etiquetas.isEmpty()) partes << op.etiquetas.join(u", "_s);
    // An empty channel name or origin would otherwise leave two separators in a row.
    partes.removeAll(QString());
    return partes.join(u"  ·  "_s);
}

// The strips are independent and can appear together, in the order they are appended here.
QList<Faixa> faixas(const Mensageiro& mensageiro, const std::optional<ConversaMsg>& conversa,
                    const EstadoOperacionalConversa& op, qint64 agoraS) {
    QList<Faixa> r;
    if (const Json* q = mapaDe(op.quemResponde))
        r << Faixa{u"mensagens-faixa-respondendo"_s, u"edit_note"_s,
                   textoDe(*q, "nome") + u' ' + idioma::t(u"está respondendo esta conversa agora."_s),
                   Faixa::Fundo::verde};
    if (mensageiro.canal() == u"line")
        r << Faixa{
            u"mensagens-faixa-line-push"_s, u"info"_s,
            idioma::t(u"Quando o token de resposta não estiver disponível, o envio usa push e conta na "
                      u"cota mensal do seu plano LINE."_s),
            Faixa::Fundo::secundario};
    if (conversa && mensageiro.janelaDe24h()) {
        const qint64 janela = conversa->janelaS(agoraS);
        const bool humano = mensageiro.respostaHumanaEm7Dias();
        // Warns only in the last three hours of the window (10,800 s).
        if (janela > 0 && janela <= 10'800) {
            // Rounds up to whole hours: 7,201 s left reads as 3h and 1 s as 1h, so it never says
            // 0h.
            const qint64 horas = (janela + 3'599) / 3'600;
            r << Faixa{
                {},
                u"timer"_s,
                idioma::t(u"A janela de 24 horas fecha em"_s) + u' ' + QString::number(horas) + u"h. "_s +
                    (humano ? idioma::t(u"Depois disso, só uma pessoa responde, como atendimento humano, "
                                        u"por até 7 dias."_s)
                            : idioma::t(u"Depois disso, só modelos aprovados."_s)),
                Faixa::Fundo::terciario};
        }
        // Needs the 24-hour window to be at zero, so it cannot appear beside the timer strip, and
        // at least one second of the human-reply period left.
        if (humano && janela == 0 && conversa->humanoS(agoraS) >= 1)
            r << Faixa{
                u"mensagens-faixa-atendimento-humano"_s, u"support_agent"_s,
                idioma::t(
                    u"Passaram 24 horas: a sua resposta vai como atendimento humano (a Meta permite até "
                    u"7 dias). A IA não responde esta conversa agora."_s),
                Faixa::Fundo::secundario};
    }
    return r;
}

// Without a pending hand-over the label is looked up with an empty reason. For siteChatwoot the
// label stands alone, without the sentence about the AI.
QString motivoDaPassagem(const EstadoOperacionalConversa& op, bool siteChatwoot) {
    const Json* p = mapaDe(op.precisa);
    const QString rotulo = atendente_estado::rotuloDoMotivo(p ? textoDe(*p, "motivo") : QString());
    if (siteChatwoot) return rotulo;
    return rotulo + u" · "_s + idioma::t(u"A IA não responde esta conversa até você devolver."_s);
}

Tique tiqueDe(const QString& status) {
    if (status == u"read") return Tique::lido;
    if (status == u"delivered") return Tique::entregue;
    // An uncertain send shares the clock with one in progress, since it is neither confirmed nor
    // failed.
    if (status == u"sending" || status == u"uncertain") return Tique::relogio;
    if (status == u"failed") return Tique::falhou;
    // Every other status, including an empty or unknown one, gets the single tick.
    return Tique::simples;
}

Autoria autoriaDe(const MensagemMsg& m, const QString& nomeDoContato, const QString& contaLumora) {
    const QString autor = m.autorEfetivo();
    if (autor == u"ia") return {m.por_nome.isEmpty() ? idioma::t(u"IA"_s) : m.por_nome, true};
    if (autor == u"visitante") return {nomeDoContato, false};
    // For a message from our side the flag is set only when it carries a sender id different from
    // the account passed in, that is, when somebody else sent it.
    return {m.por_nome.isEmpty() ? idioma::t(u"Você"_s) : m.por_nome,
            !m.por_id.isEmpty() && m.por_id != contaLumora};
}

QString textoDasReacoes(const MensagemMsg& m) {
    QStringList r;
    if (!m.minha_reacao.isEmpty()) r << m.minha_reacao;
    // The same emoji from both sides is shown once, with our own reaction first otherwise.
    if (!m.reacao.isEmpty() && m.reacao != m.minha_reacao) r << m.reacao;
    return r.join(u' ');
}

bool semConteudoVisivel(const MensagemMsg& m) {
    return m.texto.isEmpty() && m.midia_id.isEmpty() && rotuloDoTipoMeta(m.tipo).isEmpty();
}

QStringList entradasDoMenuDoBalao(const MensagemMsg& m, const AcoesDoBalao& a) {
    // Copying depends on the message itself rather than on the allowed actions: there must be text
    // and it must not be hidden.
    const bool copiar = !m.texto.isEmpty() && !m.conteudoOcultado();
    if (!a.responder && !a.fixar && !a.encaminhar && !a.reagir && !a.notaInterna && !copiar) return {};
    QStringList r;
    if (a.notaInterna) r << u"nota"_s;
    if (a.fixar) r << u"fixar"_s;
    if (a.encaminhar) r << u"encaminhar"_s;
    if (a.reagir) r << u"reagir"_s;
    if (a.responder) r << u"responder"_s;
    if (copiar) r << u"copiar"_s;
    return r;
}

// A story counts as an image unless its MIME type says video, so one with no MIME type is an image
// too. Unknown types fall to document.
TipoDeMidia tipoDeMidia(const MensagemMsg& m) {
    if (m.tipo == u"image" || m.tipo == u"sticker" ||
        (m.tipo.startsWith(u"story_") && !m.midia_mime.startsWith(u"video/")))
        return TipoDeMidia::imagem;
    if (m.tipo == u"audio") return TipoDeMidia::audio;
    if (m.tipo == u"video") return TipoDeMidia::video;
    return TipoDeMidia::documento;
}

int larguraDaImagem(const MensagemMsg& m) {
    return m.tipo == u"sticker" ? 120 : 260;
}

QString nomeDoArquivoDaMidia(const MensagemMsg& m) {
    if (!m.midia_nome.isEmpty()) {
        QString nome = m.midia_nome;
        // With backslashes turned into slashes, the last section drops folders of either style:
        // "pasta\nota.pdf" becomes "nota.pdf". A name ending in a slash leaves nothing and falls
        // through to the generated name.
        nome.replace(u'\\', u'/');
        const QString ultimo = nome.section(u'/', -1);
        if (!ultimo.isEmpty()) return ultimo;
    }
    // Parameters are cut before the lookup: "audio/ogg; codecs=opus" is looked up as "audio/ogg"
    // and gives the extension ogg. A type not in the table gives bin.
    const QString mime = m.midia_mime.section(u';', 0, 0).trimmed().toLower();
    static const QList<QPair<QString, QString>> extensoes{
        {u"audio/ogg"_s, u"ogg"_s},       {u"audio/mpeg"_s, u"mp3"_s}, {u"audio/mp4"_s, u"m4a"_s},
        {u"audio/aac"_s, u"aac"_s},       {u"audio/amr"_s, u"amr"_s},  {u"video/mp4"_s, u"mp4"_s},
        {u"application/pdf"_s, u"pdf"_s}, {u"image/jpeg"_s, u"jpg"_s}, {u"image/png"_s, u"png"_s}};
    QString ext = u"bin"_s;
    for (const auto& [tipo, e] : extensoes)
        if (tipo == mime) ext = e;
    return u"mensagem-"_s + m.midia_id + u'.' + ext;
}

// Only the part after the last dot counts, in any case: "foto.final.JPG" gives image/jpeg. No dot,
// a trailing dot or an unknown extension gives the generic binary type.
QString mimeDoNome(const QString& nome) {
    static const QList<QPair<QString, QString>> tipos{
        {u"jpg"_s, u"image/jpeg"_s},
        {u"jpeg"_s, u"image/jpeg"_s},
        {u"png"_s, u"image/png"_s},
        {u"webp"_s, u"image/webp"_s},
        {u"gif"_s, u"image/gif"_s},
        {u"mp4"_s, u"video/mp4"_s},
        {u"3gp"_s, u"video/3gpp"_s},
        {u"mp3"_s, u"audio/mpeg"_s},
        {u"m4a"_s, u"audio/mp4"_s},
        {u"aac"_s, u"audio/aac"_s},
        {u"ogg"_s, u"audio/ogg"_s},
        {u"amr"_s, u"audio/amr"_s},
        {u"pdf"_s, u"application/pdf"_s},
        {u"txt"_s, u"text/plain"_s},
        {u"doc"_s, u"application/msword"_s},
        {u"docx"_s, u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s},
        {u"xls"_s, u"application/vnd.ms-excel"_s},
        {u"xlsx"_s, u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s},
        {u"ppt"_s, u"application/vnd.ms-powerpoint"_s},
        {u"pptx"_s, u"application/vnd.openxmlformats-officedocument.presentationml.presentation"_s},
    };
    const qsizetype ponto = nome.lastIndexOf(u'.');
    if (ponto < 0) return u"application/octet-stream"_s;
    const QString ext = nome.mid(ponto + 1).toLower();
    for (const auto& [e, tipo] : tipos)
        if (e == ext) return tipo;
    return u"application/octet-stream"_s;
}

// Rounds up, so 1 byte reads as 1 KB and 1,025 bytes as 2 KB. Zero or a negative size gives no
// text.
QString tamanhoEmKb(qint64 bytes) {
    if (bytes <= 0) return {};
    return QString::number((bytes + 1'023) / 1'024) + u" KB"_s;
}

QByteArray miniaturaDe(const MensagemMsg& m) {
    // The limit applies to the length of the base64 text, before decoding; the decoded bytes come
    // to about three quarters of it.
    if (m.midia_miniatura.isEmpty() || m.midia_miniatura.size() > kMaiorMiniatura) return {};
    // Without the abort option Qt skips invalid characters and returns altered bytes; with it, one
    // bad character yields an empty thumbnail.
    const auto r =
        QByteArray::fromBase64Encoding(m.midia_miniatura.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return r ? *r : QByteArray();
}

// Strict mode refuses a malformed address instead of repairing it. Beyond that the address needs
// the https scheme, a host, and no user name or password before the host.
bool cadastroPodeAbrir(const QString& endereco) {
    const QUrl url(endereco, QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty() && url.userInfo().isEmpty();
}

// Empty pieces are dropped while order and duplicates are kept: " vip, ,novo" gives "vip" and
// "novo".
QStringList etiquetasDoTexto(const QString& texto) {
    QStringList r;
    for (const QString& parte : texto.split(u','))
        if (const QString t = parte.trimmed(); !t.isEmpty()) r << t;
    return r;
}

} // namespace conversa_mensagens
