/*
 * Shows what is going on in one shared conversation as a column of short rows: the reply being
 * prepared, who is recording or typing, the AI at work and own requests waiting their turn. With
 * none of these it tells who has read the last message. The rows are thrown away and built again
 * from the shared state on every change signal and when the conversation is switched. Each added
 * row also records its text, and that list decides whether the bar is visible.
 */
#include "ui/equipe/barra_do_chat_compartilhado.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/equipe_estado.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/esvaziar.h"
#include "ui/base/pontos_da_conversa.h"
#include "ui/base/tema.h"
#include "ui/equipe/acoes_chat_compartilhado.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString textoDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

qint64 inteiroDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    if (!v) return 0;
    // Whole numbers are read directly, as a detour through double could lose the last digits of
    // large ones. Fractions are cut, 7.9 to 7, and text that is no number gives 0.
    if (v->is_number_integer()) return v->get<qint64>();
    if (v->is_number()) return qint64(v->get<double>());
    return json::formaDeTexto(*v).toLongLong();
}

Json autorDe(const Message& m) {
    const std::optional<AutorDaMensagem> a = m.autor();
    // An empty object stands in for a missing author, so the readers above fall back to empty text
    // or 0 without a test at each call.
    return a && a->mapa().is_object() ? a->mapa() : Json::object();
}

QList<Json> listaDe(const Json& mapa, const char* chave) {
    QList<Json> r;
    const Json* v = json::campo(mapa, chave);
    if (v && v->is_array())
        for (const Json& x : *v)
            if (x.is_object()) r << x;
    return r;
}

} // namespace

BarraDoChatCompartilhado::BarraDoChatCompartilhado(ChatCompartilhado& compartilhado, Tela tela, QWidget* pai)
    : QWidget(pai), _compartilhado(compartilhado), _tela(std::move(tela)) {
    setObjectName(u"barra-chat-compartilhado"_s);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(16, 2, 16, 4);
    _coluna->setSpacing(2);
    connect(&_compartilhado, &ChatCompartilhado::mudou, this, &BarraDoChatCompartilhado::reconstruir);
    reconstruir();
}

void BarraDoChatCompartilhado::definirConversa(const std::optional<QString>& conversaId) {
    _conversa = conversaId;
    reconstruir();
}

QStringList BarraDoChatCompartilhado::linhas() const {
    return _linhas;
}

// Finds one's newest sent message, takes its `ordem` and names the people whose `vista` has
// reached it. With an `ordem` of 12, a person at 12 or 15 is listed and one at 11 is not.
QStringList BarraDoChatCompartilhado::quemLeuAMinhaUltima(const QList<Message>& mensagens, const Json& estado,
                                                          const QString& eu) {
    qsizetype ultima = -1;
    for (qsizetype i = mensagens.size() - 1; i >= 0 && ultima < 0; --i) {
        const Message& m = mensagens[i];
        // Requests still queued are passed over, so the search goes back to the last one that left
        // the queue.
        if (m.role != u"user" || m.naFila()) continue;
        // A message without an author counts as one's own.
        const std::optional<AutorDaMensagem> a = m.autor();
        if (!a || a->texto("id") == eu) ultima = i;
    }
    if (ultima < 0) return {};
    const qint64 ordem = inteiroDe(autorDe(mensagens[ultima]), "ordem");
    // Without this stop an `ordem` of 0 would list everybody, since a person with no read mark has
    // a `vista` of 0 and passes the comparison below.
    if (ordem <= 0) return {};
    // Any later user message, even one's own still in the queue, withdraws the receipt. Answers
    // from the AI do not.
    for (qsizetype i = ultima + 1; i < mensagens.size(); ++i)
        if (mensagens[i].role == u"user") return {};
    const Json* sala = json::campo(estado, "sala");
    const Json* leituras = json::campo(estado, "leituras");
    QStringList nomes;
    for (const Json& p : sala ? listaDe(*sala, "pessoas") : QList<Json>()) {
        const QString id = textoDe(p, "id");
        if (id == eu) continue;
        // The temporary UTF-8 key lives until the end of this statement, long enough for the
        // lookup. It must not be kept in a pointer for later use.
        const Json* marca =
            leituras && leituras->is_object() ? json::campo(*leituras, id.toUtf8().constData()) : nullptr;
        const qint64 vista = marca && marca->is_object() ? inteiroDe(*marca, "vista") : 0;
        if (vista < ordem) continue;
        const QString nome = textoDe(p, "nome").trimmed();
        // Keeps the first word of the name. `value(0)` gives empty text for a blank name, where
        // indexing would go out of range.
        nomes << nome.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts).value(0);
    }
    return nomes;
}

void BarraDoChatCompartilhado::_linha(const QString& icone, const QString& texto, const QString& chave,
                                      bool primaria, bool viva, QWidget* botao) {
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new QWidget(this);
    linha->setObjectName(chave);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(6);
    const QColor cor = primaria ? c.primaria : c.naSuperficieVariante;
    // A live row shows the dots in place of the icon, so `icone` has no effect there.
    if (viva) {
        auto* pontos = new PontosDaConversa(linha);
        pontos->setFixedHeight(16);
        h->addWidget(pontos, 0, Qt::AlignVCenter);
    } else {
        h->addWidget(componentes::iconeFixo(icone, cor, 16), 0, Qt::AlignVCenter);
    }
    QLabel* rotulo = componentes::textoSimples(texto, tema::Papel::legenda, cor);
    rotulo->setParent(linha);
    rotulo->setObjectName(u"barra-chat-compartilhado-texto"_s);
    rotulo->setWordWrap(true);
    h->addWidget(rotulo, 1);
    // The button comes without a parent and is adopted by the row through its layout, so it goes
    // away with the row.
    if (botao) h->addWidget(botao, 0, Qt::AlignVCenter);
    _coluna->addWidget(linha);
    _linhas << texto;
}

void BarraDoChatCompartilhado::reconstruir() {
    componentes::esvaziar(_coluna);
    // Cleared together with the widgets: a leftover text would keep the bar visible and hold back
    // the read receipt.
    _linhas.clear();
    const std::optional<Json> estado = _conversa ? _compartilhado.estadoDe(*_conversa) : std::nullopt;
    if (!estado || !estado->is_object()) {
        hide();
        return;
    }
    const QString conversa = *_conversa;
    const QString eu = EquipeApi::contexto().capturar().idDaConta;
    const bool aberta = _tela.conversaAberta && _tela.conversaAberta() == conversa;
    // Messages are used only when this conversation is the one open on screen. Otherwise the list
    // is empty, and the queue rows and the read receipt drop out, while presence and the running
    // request still show.
    const QList<Message> mensagens = aberta && _tela.mensagens ? _tela.mensagens() : QList<Message>();
    const std::optional<QString> sala = _compartilhado.salaDe(conversa);
    const tema::Cores& c = tema::atual().cores();
    ChatCompartilhado* chat = &_compartilhado;

    // The message one is replying to, with a way out.
    if (const QString alvo = _compartilhado.respostaPendente(conversa); !alvo.isEmpty()) {
        const std::optional<Message> citada =
            acoes_chat_compartilhado::mensagemCitadaDoCompartilhado(alvo, mensagens);
        QString texto = citada ? citada->text().simplified()
                               : acoes_chat_compartilhado::textoAcaoCompartilhada(u"Mensagem indisponível"_s);
        // Cut to 140 characters with the ellipsis included: a text of 141 becomes its first 139
        // and the ellipsis.
        if (texto.size() > 140) texto = texto.left(139) + u'…';
        auto* fechar = new QToolButton;
        fechar->setObjectName(u"compartilhado-cancelar-resposta"_s);
        fechar->setIcon(recursos::iconeDaInterface(u"fechar"_s, c.naSuperficieVariante));
        fechar->setIconSize(QSize(18, 18));
        fechar->setAutoRaise(true);
        fechar->setToolTip(acoes_chat_compartilhado::textoAcaoCompartilhada(u"Cancelar resposta"_s));
        fechar->setAccessibleName(fechar->toolTip());
        // The conversation is copied, so the click cancels the reply this row was built for and
        // not that of a conversation chosen later.
        connect(fechar, &QToolButton::clicked, this, [chat, conversa] { chat->cancelarResposta(conversa); });
        _linha(u"desfazer"_s, texto, u"barra-compartilhado-resposta"_s, false, false, fechar);
    }

    QStringList gravando, digitando;
    // Any state other than "gravando" is taken as typing. Without a known room there is nobody to
    // list.
    for (const Json& p : sala ? _compartilhado.presencaViva(*sala) : QList<Json>())
        (textoDe(p, "estado") == u"gravando" ? gravando : digitando) << textoDe(p, "nome");
    if (!gravando.isEmpty())
        _linha(u"microfone"_s, gravando.join(u", "_s) + u' ' + idioma::t(u"gravando áudio…"_s),
               u"barra-compartilhado-gravando"_s);
    if (digitando.size() == 1)
        _linha(u"editar"_s, digitando[0] + u' ' + idioma::t(u"está digitando…"_s),
               u"barra-compartilhado-digitando"_s);
    else if (digitando.size() > 1)
        _linha(u"editar"_s, digitando.join(u", "_s) + u' ' + idioma::t(u"estão digitando…"_s),
               u"barra-compartilhado-digitando"_s);

    std::optional<Json> rodando;
    // The first running entry is enough, as the bar has a single row for the AI.
    for (const Json& item : listaDe(*estado, "fila"))
        if (textoDe(item, "estado") == u"rodando") {
            rodando = item;
            break;
        }
    if (rodando) {
        // The AI writes once its answer's text began to arrive; before that it thinks.
        const QString resposta = textoDe(*rodando, "resposta_id");
        // An empty `resposta_id` must match nothing, or messages without a `sid` would pass for
        // the answer. With the conversation not open there are no messages to look at, so the row
        // stays on thinking.
        bool escrevendo = false;
        for (const Message& m : mensagens)
            if (!resposta.isEmpty() && textoDe(autorDe(m), "sid") == resposta &&
                !m.text().trimmed().isEmpty())
                escrevendo = true;
        _linha(u"brilhos"_s,
               idioma::t(u"A IA está respondendo a"_s) + u' ' + textoDe(*rodando, "autor_nome") + u" · "_s +
                   idioma::t(escrevendo ? u"IA escrevendo…"_s : u"IA pensando…"_s),
               u"barra-compartilhado-ia"_s, false, true);
    }

    for (const Message& m : mensagens) {
        if (m.role != u"user" || !m.naFila()) continue;
        const std::optional<AutorDaMensagem> a = m.autor();
        // Other people's requests are skipped; a message without an author is taken as one's own.
        if (a && a->texto("id") != eu) continue;
        const QString fid = a ? a->texto("fid") : QString();
        const int posicao = fid.isEmpty() ? 0 : _compartilhado.posicaoNaFila(fid);
        // With nothing running, a request at position 1, or at an unknown one (0), gets no row,
        // while position 2 does. As soon as one runs, all own queued requests are listed.
        if (!rodando && posicao <= 1) continue;
        QString texto = idioma::t(u"Seu pedido espera a vez"_s);
        // An unknown position leaves the text without a number.
        if (posicao >= 1) texto += u" · "_s + idioma::t(u"posição"_s) + u' ' + QString::number(posicao);
        auto* cancelar = new QPushButton(componentes::textoDeBotao(idioma::t(u"Cancelar"_s)));
        cancelar->setObjectName(u"compartilhado-cancelar-pedido-"_s + m.id);
        cancelar->setFlat(true);
        cancelar->setCursor(Qt::PointingHandCursor);
        // The handler keeps its own copy of the message, since the list it came from ends with
        // this method.
        connect(cancelar, &QPushButton::clicked, this,
                [chat, m] { assincrono::soltar(chat->cancelarPedido(m), u"[equipe] cancelar pedido: "_s); });
        _linha(u"relogio"_s, texto, u"barra-compartilhado-fila"_s, false, false, cancelar);
    }

    // Must come after all the other rows: the receipt is shown only when none of them was added.
    if (_linhas.isEmpty()) {
        const QStringList leram = quemLeuAMinhaUltima(mensagens, *estado, eu);
        if (!leram.isEmpty())
            _linha(u"check"_s, idioma::t(u"Lida por"_s) + u' ' + leram.join(u", "_s),
                   u"barra-compartilhado-lida"_s, true);
    }
    setVisible(!_linhas.isEmpty());
}
