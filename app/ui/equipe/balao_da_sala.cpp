/*
 * Builds a message's widgets in one pass from a single bundle of inputs. BalaoDaSala makes the
 * body, the reaction row, the avatar and the time line, then hands them to the shared conversation
 * bubble; a system message ends early as a plain line. Attachments are widgets of their own: an
 * image with a credential starts its download on construction, other files are fetched when
 * opened. Downloads can outlast the widget, so the code that continues after one tests a shared
 * flag, and stored callbacks test a QPointer, before touching it again.
 */
#include "ui/equipe/balao_da_sala.h"

#include "core/base/assincrono.h"
#include "core/rede/download_limitado.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/visualizador_midia.h"
#include "ui/base/avatares.h"
#include "ui/base/pontos_da_conversa.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/balao_da_conversa.h"
#include "ui/conversa_entre_pessoas/tiques.h"
#include "ui/conversa_entre_pessoas/vistas_da_conversa.h"
#include "ui/equipe/com_menu_de_contexto.h"
#include "ui/equipe/foto_da_pessoa.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A missing key, a null and a map that is not an object all read as empty text, so callers need
// one isEmpty test before using their fallback.
QString textoDe(const Json& mapa, const char* chave) {
    const Json* v = mapa.is_object() ? json::campo(mapa, chave) : nullptr;
    return v && !v->is_null() ? json::formaDeTexto(*v) : QString();
}

QLabel* rotulo(const QString& texto, tema::Papel papel, const QColor& cor, QWidget* pai) {
    auto* l = new QLabel(texto, pai);
    // A label guesses rich text from its content by default. Names and messages are written by
    // people and must appear as typed.
    l->setTextFormat(Qt::PlainText);
    l->setFont(tema::atual().fonte(papel));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
    return l;
}

// The quoted message's box: a faint primary wash and a 3 px bar at its left, painted (a style
// sheet per bubble is parsed again for each one).
class CaixaDaCitacao : public QFrame {
public:
    explicit CaixaDaCitacao(QWidget* pai) : QFrame(pai) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        QColor fundo = c.primaria;
        fundo.setAlphaF(0.06f);
        QPainter p(this);
        p.fillRect(rect(), fundo);
        p.fillRect(QRect(0, 0, 3, height()), c.primaria);
    }
};

// A reaction's chip: a pill 10 round with a 1 px outline, the person's own in the secondary
// container colour, painted for the same reason.
class ChipDeReacao : public QPushButton {
public:
    ChipDeReacao(const QString& texto, bool minha, QWidget* pai) : QPushButton(texto, pai), _minha(minha) {
        QFont f = font();
        f.setPixelSize(11);
        setFont(f);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        // The label holds its ampersands doubled for the button's shortcut syntax, so a pair is
        // measured as the single character that is drawn. A text 30 wide in a font 14 high gives
        // 48 by 20.
        const QFontMetrics fm(font());
        // The text, 2 by 8 of padding and the 1 px outline.
        return {fm.horizontalAdvance(QString(text()).replace(u"&&"_s, u"&"_s)) + 2 * 8 + 2,
                fm.height() + 2 * 2 + 2};
    }
    // The minimum equals the hint, so a crowded row cannot squeeze a chip until its count is cut.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards on each side: the 1 px pen is centred on the path, so the outline
        // stays inside the widget and falls on whole pixels.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fundo = _minha ? c.containerSecundario : c.superficie;
        if (isDown()) fundo = fundo.darker(108);
        p.setPen(QPen(c.contornoVariante, 1));
        p.setBrush(fundo);
        p.drawRoundedRect(r, 10, 10);
        p.setPen(c.naSuperficie);
        p.setFont(font());
        // The mnemonic flag draws a doubled ampersand as one, which is what sizeHint measured.
        // Dropping it would show both and overrun the width.
        p.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }

private:
    bool _minha;
};

QString iconeDoTipo(TipoDeMidia tipo) {
    switch (tipo) {
    case TipoDeMidia::imagem:
        return u"imagem"_s;
    case TipoDeMidia::pdf:
        return u"pdf"_s;
    case TipoDeMidia::audio:
        return u"play"_s;
    default:
        return u"documento"_s;
    }
}

} // namespace

// ---- One attachment

namespace {
AnexoDaSala::MenuDoArquivo& menuDoArquivo() {
    // One menu serves all attachments. As a local static it is created at first use, so setting it
    // at start does not depend on the order in which globals are built.
    static AnexoDaSala::MenuDoArquivo m;
    return m;
}
} // namespace

void AnexoDaSala::definirMenuDoArquivo(MenuDoArquivo menu) {
    menuDoArquivo() = std::move(menu);
}

bool AnexoDaSala::temMenuDoArquivo() {
    return bool(menuDoArquivo());
}

// The declared type picks the look: a picture label, an audio row or a file chip. An image without
// a credential cannot be fetched, so it falls through to the chip, which is then disabled.
AnexoDaSala::AnexoDaSala(Json anexo, QString salaId, std::optional<EquipeApi::Credencial> credencial,
                         StoreDoProcesso& loja, QWidget* pai)
    : QWidget(pai), _anexo(std::move(anexo)), _salaId(std::move(salaId)), _credencial(std::move(credencial)),
      _loja(loja) {
    const tema::Cores& c = tema::atual().cores();
    const QString id = textoDe(_anexo, "id");
    const QString tipo =
        textoDe(_anexo, "tipo").isEmpty() ? u"application/octet-stream"_s : textoDe(_anexo, "tipo");
    const QString nome = textoDe(_anexo, "nome").isEmpty() ? u"anexo"_s : textoDe(_anexo, "nome");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 2, 0, 2);
    QPointer<AnexoDaSala> eu(this);
    QWidget* conteudo = nullptr;
    if (tipo.startsWith(u"image/") && _credencial) {
        _imagem = true;
        // The label shows the file's name until the picture arrives and keeps it when the download
        // or the decoding fails.
        auto* foto = new QLabel(nome, this);
        foto->setObjectName(u"equipe-anexo-imagem-"_s + id);
        foto->setTextFormat(Qt::PlainText);
        foto->setCursor(Qt::PointingHandCursor);
        foto->setMinimumHeight(40);
        conteudo = foto;
        // Started only after the label has its object name, because the coroutine finds the label
        // by that name.
        assincrono::soltar(_carregarImagem(), u"[equipe] anexo, imagem: "_s);
    } else if (tipo.startsWith(u"audio/")) {
        auto* linha = new QWidget(this);
        linha->setObjectName(u"equipe-anexo-audio-"_s + id);
        linha->setFixedWidth(240);
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        auto* tocar = new QToolButton(linha);
        tocar->setObjectName(u"equipe-anexo-tocar"_s);
        tocar->setToolTip(idioma::t(u"Áudio"_s));
        tocar->setIcon(recursos::iconeDaInterface(u"play"_s, c.primaria));
        // Without a credential the button stays visible but cannot be pressed; abrir makes the
        // same test for its other callers.
        tocar->setEnabled(_credencial.has_value());
        connect(tocar, &QToolButton::clicked, this, [eu] {
            if (eu) eu->abrir();
        });
        h->addWidget(tocar);
        h->addWidget(new OndaDeAudio(0, linha), 1);
        conteudo = linha;
    } else {
        // A single ampersand in a button's text marks a shortcut letter and would vanish, so
        // "A&B.pdf" is passed with it doubled.
        _chip = new QPushButton(recursos::iconeDaInterface(
                                    iconeDoTipo(visualizador_midia::tipoDaMidia(tipo, nome)), c.naSuperficie),
                                rotuloDoChip(_anexo).replace(u'&', u"&&"_s), this);
        _chip->setObjectName(u"equipe-anexo-"_s + id);
        _chip->setIconSize(QSize(16, 16));
        // A bubble that shrinks to its text never cuts the chip's label (a very long name
        // stops at the photo grid's width).
        _chip->setMinimumWidth(std::min(_chip->sizeHint().width(), 300));
        _chip->setEnabled(_credencial.has_value());
        connect(_chip, &QPushButton::clicked, this, [eu] {
            if (eu) eu->abrir();
        });
        conteudo = _chip;
    }
    // The file menu by right click, the menu key or Shift+F10; never without a credential.
    auto* menu = new ComMenuDeContexto(
        conteudo,
        [eu](QPoint global) {
            if (eu) eu->abrirMenu(global);
        },
        true, this);
    l->addWidget(menu, 0, Qt::AlignLeft);
}

// Coroutines still waiting hold their own reference to this flag, so they can read it after the
// widget is gone.
AnexoDaSala::~AnexoDaSala() {
    *_vivo = false;
}

QString AnexoDaSala::rotuloDoChip(const Json& anexo) {
    const QString nome = textoDe(anexo, "nome").isEmpty() ? u"anexo"_s : textoDe(anexo, "nome");
    const Json* t = anexo.is_object() ? json::campo(anexo, "tamanho") : nullptr;
    // A missing or non-numeric size counts as 0. The division cuts: 2047 bytes read as 1 KB, and
    // anything under 1024 as 0 KB.
    const qint64 bytes = t && t->is_number() ? qint64(t->get<double>()) : 0;
    return nome + u" · "_s + u"%1 KB"_s.arg(bytes / 1024);
}

QCoro::Task<std::optional<QString>> AnexoDaSala::materializar() {
    // Copied into the coroutine's own frame before the wait. Reading `_vivo` afterwards would
    // touch a member of a widget that may have been destroyed.
    const std::shared_ptr<bool> vivo = _vivo;
    const std::optional<QString> c =
        co_await sala_page::materializarAnexoDaEquipe(_loja, _anexo, _credencial, _salaId);
    if (!*vivo) co_return std::nullopt;
    co_return c;
}

void AnexoDaSala::abrir() {
    if (!_credencial) return;
    MidiaVisualizavel item;
    item.id = textoDe(_anexo, "id");
    item.nome = textoDe(_anexo, "nome").isEmpty() ? u"anexo"_s : textoDe(_anexo, "nome");
    item.mime = textoDe(_anexo, "tipo").isEmpty() ? u"application/octet-stream"_s : textoDe(_anexo, "tipo");
    QPointer<AnexoDaSala> eu(this);
    // The viewer may ask for the file after the bubble was rebuilt, so the loader checks that the
    // attachment still exists and otherwise gives none.
    item.carregar = [eu]() -> QCoro::Task<std::optional<QString>> {
        if (!eu) co_return std::nullopt;
        co_return co_await eu->materializar();
    };
    // The last argument lets the viewer ask whether this widget is still there.
    assincrono::soltar(
        visualizador_midia::abrirMidiaNaGaleria(this, std::move(item), [eu] { return !eu.isNull(); }),
        u"[equipe] anexo, visualizador: "_s);
}

void AnexoDaSala::abrirMenu(QPoint naTela) {
    // Does nothing until a menu has been handed in through definirMenuDoArquivo, since calling an
    // empty function would throw.
    if (!_credencial || !menuDoArquivo()) return;
    QPointer<AnexoDaSala> eu(this);
    const QString nome = textoDe(_anexo, "nome").isEmpty() ? u"anexo"_s : textoDe(_anexo, "nome");
    menuDoArquivo()(this, naTela, nome, [eu]() -> QCoro::Task<QString> {
        if (!eu) co_return QString();
        const std::optional<QString> c = co_await eu->materializar();
        // A failed download and a vanished attachment both end as empty text, the menu's sign for
        // no file.
        co_return c.value_or(QString());
    });
}

QCoro::Task<> AnexoDaSala::_carregarImagem() {
    const std::shared_ptr<bool> vivo = _vivo;
    // Read without a test: the constructor starts this coroutine only when there is a credential.
    // The credential, the id and the address are locals, so the download does not depend on the
    // widget staying alive.
    const EquipeApi::Credencial c = *_credencial;
    const QString id = textoDe(_anexo, "id");
    // The id becomes part of the address, so one that fails the check stops here, before any
    // request, and the label keeps the file's name.
    if (!sala_page::idDeAnexoValido(id)) co_return;
    const QUrl endereco(EquipeApi::enderecoDoAnexo(c.baseUrl, _salaId, id));
    std::function<QCoro::Task<std::optional<download_limitado::PedidoDeDownload>>()> preparar =
        [endereco, c]() -> QCoro::Task<std::optional<download_limitado::PedidoDeDownload>> {
        download_limitado::PedidoDeDownload p;
        p.endereco = endereco;
        p.cabecalhos = {{"Authorization", "Bearer " + c.chave.toUtf8()}};
        // The size cap travels with the request and the deadline is given to the download call, so
        // a huge or stalled file ends without bytes.
        p.limite = sala_page::kMaiorAnexo;
        co_return p;
    };
    const std::optional<QByteArray> bytes =
        co_await download_limitado::baixar(std::move(preparar), {}, sala_page::kPrazoDoAnexoMs, nullptr);
    // The flag is tested before anything else, as no member may be used once the widget is gone.
    if (!*vivo || !bytes) co_return;
    QBuffer buffer;
    buffer.setData(*bytes);
    QImageReader leitor(&buffer);
    // The reader is asked for the reduced size, so the full picture need not be kept. A 1600 by
    // 800 image is read as 400 by 200; one 200 high or less, or of unknown size, is read as it is.
    if (leitor.size().isValid() && leitor.size().height() > 200)
        leitor.setScaledSize(leitor.size().scaled(QSize(QWIDGETSIZE_MAX, 200), Qt::KeepAspectRatio));
    const QImage img = leitor.read();
    if (img.isNull()) co_return;
    // The search goes through nested children, so the label is found inside the context menu's
    // wrapper too.
    auto* foto = findChild<QLabel*>(u"equipe-anexo-imagem-"_s + id);
    if (!foto) co_return;
    // Covering a 200-high box with rounded corners, no wider than the photo grid.
    const QSize caixa(std::min(img.width(), 300), 200);
    QPixmap px(caixa);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath recorte;
    recorte.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(caixa)), 10, 10);
    p.setClipPath(recorte);
    // Centred sideways, and the clip cuts what sticks out. For a picture 400 wide the box is 300,
    // so drawing starts at -50 and 50 px are lost on each side.
    p.drawImage(QRect(QPoint((caixa.width() - img.width()) / 2, 0), img.size()), img);
    // Painting ends before the label takes the pixmap, so no painter is still active on it.
    p.end();
    foto->setPixmap(px);
    foto->setFixedSize(caixa);
}

// ---- The room bubble

namespace balao_da_sala {

bool daIa(const MensagemDaSala& m) {
    return m.tipo() == u"ia" || m.autorId() == u"ia";
}

QString dicaDosLeitores(const QList<Json>& leitores) {
    QStringList nomes;
    // A reader without a name still takes a place in the list, as an empty entry.
    for (const Json& l : leitores)
        nomes << textoDe(l, "nome").section(u' ', 0, 0);
    return idioma::t(u"Lida por"_s) + u' ' + nomes.join(u", "_s);
}

} // namespace balao_da_sala

BalaoDaSala::BalaoDaSala(EntradasDaSala e, QWidget* pai) : QWidget(pai), _e(std::move(e)) {
    const tema::Cores& c = tema::atual().cores();
    // Read from the member: the parameter `e` was moved from and its contents can no longer be
    // relied on.
    const MensagemDaSala& m = _e.mensagem;
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    // A notice stops here, so reactions, attachments, time or readers that come with it are not
    // drawn, and it offers no actions.
    if (m.tipo() == u"sistema") {
        auto* aviso = rotulo(m.texto(), tema::Papel::legenda, c.naSuperficieVariante, this);
        aviso->setObjectName(u"equipe-aviso-da-sala"_s);
        aviso->setAlignment(Qt::AlignCenter);
        aviso->setWordWrap(true);
        coluna->addSpacing(6);
        coluna->addWidget(aviso);
        coluna->addSpacing(6);
        return;
    }
    const bool ia = balao_da_sala::daIa(m);
    // An AI message may be recognised by its type alone and carry some other author id. Fixing
    // both the name and the id gives all AI messages the same identity in the bubble.
    const QString autorNome = ia ? idioma::t(u"IA da equipe"_s) : m.autorNome();
    const QString autorId = ia ? u"ia"_s : m.autorId();

    EntradasDaConversa b;
    b.corpo = _corpo();
    b.minha = _e.minha;
    b.inicioDeBloco = _e.inicioDeBloco;
    b.ia = ia;
    // Own messages carry no name. In a direct room the other person's is left out too, while the
    // AI's is shown there, as it would otherwise be unclear who of the two wrote.
    b.mostrarNome = !_e.minha && (_e.grupo || ia);
    b.autorNome = autorNome;
    b.autorId = autorId;
    if (!_e.minha && (ia || _e.grupo)) {
        QWidget* avatar = nullptr;
        if (!_e.inicioDeBloco) {
            // Inside a block the column stays, empty: no photo is made that is never drawn.
            avatar = new QWidget;
            avatar->setFixedSize(28, 28);
        } else if (ia) {
            avatar = new AvatarDaIa(28);
        } else {
            FotoDaPessoa::Dados d;
            d.nome = m.autorNome();
            d.foto = m.autorFoto();
            d.id = m.autorId();
            d.tamanho = 28;
            avatar = new FotoDaPessoa(std::move(d));
        }
        // Only the first bubble of a block gets the name, so a lookup by it finds a real photo and
        // not the empty spacer.
        if (_e.inicioDeBloco) avatar->setObjectName(u"equipe-foto-"_s + m.id());
        b.avatar = avatar;
    }
    // The time line: the short time and, for own messages, the tick.
    auto* hora = new QWidget;
    auto* h = new QHBoxLayout(hora);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    auto* tempo =
        rotulo(tiques::horaCurta(m.criadaEm()), tema::Papel::pilulaCompacta, c.naSuperficieVariante, hora);
    QFont ft = tempo->font();
    // The theme's font for this role is kept except for its weight.
    ft.setBold(false);
    tempo->setFont(ft);
    tempo->setObjectName(u"equipe-msg-hora"_s);
    h->addWidget(tempo);
    // Without a tick state only the time is shown. `reenviar` goes to the tick, so a message
    // without one offers no resend here.
    if (_e.tique) h->addWidget(new Tique(*_e.tique, _e.reenviar, hora));
    b.hora = hora;
    b.embaixo = _reacoes();
    // The hover tools need a message the server already has and that still has content, so local
    // and deleted ones get none. The factory copies the id and the callbacks instead of capturing
    // `this`.
    if (!m.local() && !m.apagada()) {
        // Built when the pointer first rests on the bubble: most bubbles of a room never show it.
        b.criarFerramentas = [id = m.id(), menuEm = _e.menuEm, abrirAcoes = _e.abrirAcoes, reagir = _e.reagir,
                              painel = _e.painelDeEmoji]() -> QWidget* {
            const tema::Cores& c = tema::atual().cores();
            auto* mais = new QToolButton;
            mais->setObjectName(u"equipe-mensagem-menu-"_s + id);
            mais->setToolTip(idioma::t(u"Mais"_s));
            mais->setIcon(recursos::iconeDaInterface(u"chevronBaixo"_s, c.naSuperficie));
            mais->setIconSize(QSize(18, 18));
            mais->setAutoRaise(true);
            QPointer<QToolButton> pm(mais);
            // With `menuEm` the menu opens at the top right corner of the widget that holds the
            // button; without it the action list opens instead.
            QObject::connect(mais, &QToolButton::clicked, mais, [pm, menuEm, abrirAcoes] {
                if (menuEm && pm && pm->window())
                    menuEm(pm->parentWidget()->mapToGlobal(pm->parentWidget()->rect().topRight()));
                else if (abrirAcoes)
                    abrirAcoes();
            });
            auto* barra = new BarraReacoesMensagens(
                [reagir](QString emoji) {
                    if (reagir) reagir(emoji);
                },
                nullptr, mais);
            QPointer<BarraReacoesMensagens> pb(barra);
            // Everything connected to the bar's panel button is dropped first, so a click runs
            // only the handler connected below and not one the bar set up for itself.
            QObject::disconnect(barra->findChild<QToolButton*>(u"reacao-painel"_s), nullptr, nullptr,
                                nullptr);
            QObject::connect(barra->findChild<QToolButton*>(u"reacao-painel"_s), &QToolButton::clicked, barra,
                             [pb, painel] {
                                 if (painel && pb) painel(pb);
                             });
            return barra;
        };
    }
    // A wider test than the one for the hover tools: a deleted message still opens its actions and
    // menu, a local one does not.
    if (!m.local()) {
        b.abrirAcoes = _e.abrirAcoes;
        b.abrirMenuEm = _e.menuEm;
        b.toqueSecundario = _e.menuEm;
    }
    auto* balao = new BalaoDaConversa(std::move(b), this);
    balao->setObjectName(u"equipe-msg-"_s + m.id());
    coluna->addWidget(balao);
    if (!_e.leitores.isEmpty()) {
        auto* pilha = new PilhaDeFotos(_e.leitores, 16, 5, std::nullopt, this);
        pilha->setObjectName(u"equipe-visto"_s);
        // Tooltips also guess rich text, so names are escaped before they are shown.
        pilha->setToolTip(balao_da_sala::dicaDosLeitores(_e.leitores).toHtmlEscaped());
        auto* linha = new QHBoxLayout;
        linha->setContentsMargins(0, 0, 8, 4);
        linha->addStretch();
        linha->addWidget(pilha);
        coluna->addLayout(linha);
    }
}

QWidget* BalaoDaSala::_corpo() {
    const tema::Cores& c = tema::atual().cores();
    const MensagemDaSala& m = _e.mensagem;
    // Made without a parent: the bubble that receives it must place it. Rows are added from top to
    // bottom, so the order of the blocks below is the order on screen.
    auto* corpo = new QWidget;
    auto* l = new QVBoxLayout(corpo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    const Json* extra = json::campo(m.mapa, "extra");
    // Only a JSON boolean true sets a mark. A missing `extra`, the number 1 or the text "true" all
    // count as unset.
    const auto marca = [extra](const char* chave) {
        const Json* v = extra && extra->is_object() ? json::campo(*extra, chave) : nullptr;
        return v && v->is_boolean() && v->get<bool>();
    };
    if (marca("encaminhada")) {
        auto* enc = rotulo(u"↪ "_s + idioma::t(u"Encaminhada"_s), tema::Papel::legenda,
                           c.naSuperficieVariante, corpo);
        enc->setObjectName(u"equipe-msg-encaminhada"_s);
        l->addWidget(enc);
        l->addSpacing(4);
    }
    if (marca("fixada")) {
        auto* pino = new QLabel(corpo);
        pino->setObjectName(u"equipe-msg-fixada"_s);
        pino->setPixmap(recursos::iconeDaInterface(u"fixar"_s, c.naSuperficieVariante).pixmap(12, 12));
        l->addWidget(pino);
    }
    // `respondida` is filled by the caller; a reply whose original was not supplied is drawn
    // without a quote.
    if (_e.respondida) {
        const MensagemDaSala& r = *_e.respondida;
        auto* citacao = new CaixaDaCitacao(corpo);
        citacao->setObjectName(u"equipe-msg-citacao"_s);
        auto* cl = new QVBoxLayout(citacao);
        cl->setContentsMargins(8, 4, 8, 4);
        cl->setSpacing(0);
        auto* quem = rotulo(r.autorId() == _e.meuId ? idioma::t(u"Você"_s) : r.autorNome(),
                            tema::Papel::legenda, c.primaria, citacao);
        cl->addWidget(quem);
        // A deleted original is quoted by the deletion notice, so its text does not come back
        // through a reply.
        QString texto = r.apagada() ? idioma::t(u"Mensagem apagada"_s) : r.texto();
        // Counts written line breaks, not wrapped lines. Three lines a, b and c become a and b
        // with an ellipsis after b; one long paragraph is kept whole and wraps.
        const QStringList linhas = texto.split(u'\n');
        if (linhas.size() > 2) texto = linhas.mid(0, 2).join(u'\n') + u"…"_s;
        auto* t = rotulo(texto, tema::Papel::legenda, c.naSuperficieVariante, citacao);
        t->setWordWrap(true);
        cl->addWidget(t);
        l->addWidget(citacao);
        l->addSpacing(5);
    }
    const bool ia = balao_da_sala::daIa(m);
    // The order of these cases matters. Deletion comes first, so no state can bring the text back.
    // The dots need an AI message still thinking or writing with no text yet; once some text
    // exists it is shown even while more is coming. Only people's messages reach the cancelled
    // case.
    if (m.apagada()) {
        auto* apagada =
            rotulo(idioma::t(u"Mensagem apagada"_s), tema::Papel::corpo, c.naSuperficieVariante, corpo);
        apagada->setObjectName(u"equipe-msg-apagada"_s);
        QFont f = apagada->font();
        f.setItalic(true);
        apagada->setFont(f);
        l->addWidget(apagada);
    } else if (ia && (m.estado() == u"pensando" || m.estado() == u"escrevendo") && m.texto().isEmpty()) {
        l->addWidget(new PontosDaConversa(corpo));
    } else if (ia) {
        l->addWidget(new TextoDaIa(m.texto(), corpo));
    } else if (m.estado() == u"cancelado") {
        // A cancelled message keeps its text, struck through and selectable, so it can still be
        // copied.
        auto* riscado = rotulo(m.texto(), tema::Papel::corpo, c.naSuperficie, corpo);
        riscado->setObjectName(u"equipe-msg-cancelada"_s);
        riscado->setWordWrap(true);
        riscado->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont f = riscado->font();
        f.setStrikeOut(true);
        riscado->setFont(f);
        l->addWidget(riscado);
    } else {
        l->addWidget(new TextoDaConversa(m.texto(), corpo));
    }
    // Attachments are not even built for a deleted message, as building an image would start its
    // download.
    if (!m.apagada()) {
        QList<QWidget*> fotos;
        QList<QWidget*> outros;
        for (const Json& a : m.anexos()) {
            // The split follows the declared type, not imagem(). An image without a credential
            // therefore sits in the photo grid as a disabled chip.
            auto* v = new AnexoDaSala(a, _e.salaId, _e.credencial);
            (textoDe(a, "tipo").startsWith(u"image/") ? fotos : outros) << v;
        }
        if (!fotos.isEmpty()) l->addWidget(new GradeDeFotosDaConversa(fotos, corpo));
        for (QWidget* o : outros) {
            // These were made without a parent; the photos were handed to the grid instead.
            o->setParent(corpo);
            l->addWidget(o);
        }
    }
    // Refusal and failure are added under whatever the body already shows, so the person can still
    // see what was sent.
    if (m.estado() == u"recusado") {
        auto* r = rotulo(idioma::t(u"Não rodou: o limite de uso desta conta acabou."_s), tema::Papel::legenda,
                         c.erro, corpo);
        r->setObjectName(u"equipe-msg-recusada"_s);
        r->setWordWrap(true);
        l->addWidget(r);
    }
    if (m.estado() == u"erro") {
        auto* r = rotulo(idioma::t(u"Falhou. Mande de novo."_s), tema::Papel::legenda, c.erro, corpo);
        r->setObjectName(u"equipe-msg-erro"_s);
        l->addWidget(r);
    }
    return corpo;
}

QWidget* BalaoDaSala::_reacoes() {
    const MensagemDaSala& m = _e.mensagem;
    const Json* reacoes = json::campo(m.mapa, "reacoes");
    // Null tells the bubble there is no reaction row, so no empty strip is made.
    if (m.apagada() || !reacoes || !reacoes->is_object() || reacoes->empty()) return nullptr;
    auto* caixa = new QWidget;
    caixa->setObjectName(u"equipe-reacoes"_s);
    auto* l = new QHBoxLayout(caixa);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    // The map goes from an emoji to the list of ids of those who used it. Two ids, one of them
    // `meuId`, give a chip with the count 2 in the own colour; a value that is not a list gives a
    // count of 0.
    for (auto it = reacoes->begin(); it != reacoes->end(); ++it) {
        const QString emoji = QString::fromStdString(it.key());
        int n = 0;
        bool minha = false;
        if (it.value().is_array())
            for (const Json& quem : it.value()) {
                ++n;
                minha = minha || json::formaDeTexto(quem) == _e.meuId;
            }
        auto* chip =
            new ChipDeReacao(QString(emoji + u' ' + QString::number(n)).replace(u'&', u"&&"_s), minha, caixa);
        chip->setObjectName(u"equipe-reacao-"_s + m.id() + u'-' + emoji);
        // The chip paints from its own field; the property only makes the same fact readable from
        // outside.
        chip->setProperty("minha", minha);
        // Copied so the click handler does not reach through the bubble.
        const auto reagir = _e.reagir;
        connect(chip, &QPushButton::clicked, chip, [reagir, emoji] {
            if (reagir) reagir(emoji);
        });
        l->addWidget(chip);
    }
    // The stretch takes the spare width, so the chips stay together at the left.
    l->addStretch();
    return caixa;
}
