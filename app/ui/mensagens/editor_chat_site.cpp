/*
 * Builds and runs the editor of one website chat: a form beside, or in a tab next to, a live
 * preview. The constructor copies the stored record into plain members, and `_montar` builds the
 * widgets from them. Handlers change a member and call `_atualizar`, which pushes the whole state
 * into the form, the preview and the appearance panel; some fields are read only at save time.
 * `corpo` turns that state into the JSON that `_salvar` sends, with the logo going in a separate
 * request afterwards. The network and dialog steps are coroutines, so they hold a `QPointer` to
 * the editor and test it after each wait before touching a member.
 */
#include "ui/mensagens/editor_chat_site.h"

#include "core/base/assincrono.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/texto/idioma.h"
#include "mensagens/site/aparencia_chat_site.h"
#include "mensagens/site/chat_do_site.h"
#include "mensagens/mensagens_api.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"
#include "ui/mensagens/aparencia_chat_site.h"
#include "ui/mensagens/aviso_mensagens.h"
#include "ui/mensagens/chat_do_site.h"
#include "ui/mensagens/pecas_chat_site.h"
#include "ui/mensagens/secoes_avancadas_chat_site.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Width of the form column in the two-column layout; in the tabbed layout `_arrumar` lifts this
// limit.
constexpr int kLarguraDoFormulario = 560;
// Window width from which form and preview sit side by side. The comparison is inclusive: 1000 is
// wide, 999 gets tabs.
constexpr int kJanelaLarga = 1000;
// Limit for the greeting, the out-of-hours message and the extra notice. It counts QString units,
// so an emoji outside the basic plane takes two. `caixaLonga` is what enforces it; `corpo` does
// not cut again.
constexpr int kMaiorTextoLongo = 500;
// In bytes, 12582912, checked on the file as read and not on the decoded picture.
constexpr qint64 kMaiorLogo = 12 * 1024 * 1024;

// A missing key and a JSON null both give a null QString, so callers can use `isEmpty()` to choose
// a default. Other values go through `formaDeTexto`, so a field need not be a JSON string to be
// read.
QString textoDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (!v || v->is_null()) return {};
    return json::formaDeTexto(*v);
}

// Strict on purpose of type: only a JSON `true` counts. A missing key, null, the number 1 or the
// string "true" all read as false.
bool verdade(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_boolean() && v->get<bool>();
}

// Anything that is not an array gives an empty list, so a missing field and an empty one look the
// same to the form.
QStringList textosDe(const Json& o, const char* chave) {
    QStringList r;
    if (const Json* l = json::campo(o, chave); l && l->is_array())
        for (const Json& item : *l)
            r << json::formaDeTexto(item);
    return r;
}

// Starts from an explicit array so that an empty list is written as `[]` and not as null, which is
// what a default-built Json would be.
Json listaDeTextos(const QStringList& l) {
    Json r = Json::array();
    for (const QString& t : l)
        r.push_back(t.toStdString());
    return r;
}

} // namespace

namespace pecas_chat_site {

// The top margin separates the sections of the form, so callers add no spacing of their own before
// a title.
QLabel* titulo(const QString& texto) {
    QLabel* l = componentes::textoSimples(texto, tema::Papel::tituloDeLista,
                                          tema::atual().cores().naSuperficie, true);
    l->setContentsMargins(0, tema::espaco::m, 0, 0);
    return l;
}

// Wrapping lets the long explanations fit the fixed width of the form column.
QLabel* nota(const QString& texto, const QColor& cor) {
    QLabel* l = componentes::textoSimples(texto, tema::Papel::subtituloDeLista, cor);
    l->setWordWrap(true);
    return l;
}

// Adds an optional label and a one-line box to `v` and returns the box. With `maximo` 0 the length
// is left at Qt's own limit. The label text also becomes the accessible name, so an empty `rotulo`
// leaves the box without one.
QLineEdit* caixa(QVBoxLayout* v, const QString& nome, const QString& rotulo, const QString& texto, int maximo,
                 const QString& dica) {
    if (!rotulo.isEmpty()) {
        QLabel* r = componentes::rotulo(rotulo, "secundario");
        r->setTextFormat(Qt::PlainText);
        v->addWidget(r);
    }
    // The text is set here, before the caller can connect anything, so filling in the stored value
    // triggers no handler.
    auto* c = new QLineEdit(maximo > 0 ? texto.left(maximo) : texto);
    c->setObjectName(nome);
    c->setAccessibleName(rotulo);
    if (maximo > 0) c->setMaxLength(maximo);
    if (!dica.isEmpty()) c->setPlaceholderText(dica);
    v->addWidget(c);
    return c;
}

// A box of several lines, `linhas` high at least and `ate` at most, and at most `maximo`
// characters (0: any).
QPlainTextEdit* caixaLonga(QVBoxLayout* v, const QString& nome, const QString& rotulo, const QString& texto,
                           int linhas, int ate, int maximo, const QString& dica) {
    QLabel* r = componentes::rotulo(rotulo, "secundario");
    r->setTextFormat(Qt::PlainText);
    v->addWidget(r);
    // The stored text is cut before the limit below is connected, so opening an over-long record
    // does not pass through the handler.
    auto* c = new QPlainTextEdit(maximo > 0 ? texto.left(maximo) : texto);
    c->setObjectName(nome);
    c->setAccessibleName(rotulo);
    // Tab moves to the next field instead of typing a tab character, which keeps the form usable
    // from the keyboard.
    c->setTabChangesFocus(true);
    c->setPlaceholderText(dica);
    const int linha = c->fontMetrics().lineSpacing();
    // What the box needs besides its lines: the document margin above and below, the frame on both
    // sides and 4 spare pixels. With a line of 16 and `linhas` 2, the minimum height is 32 plus
    // this margin.
    const int margem = int(c->document()->documentMargin() * 2) + c->frameWidth() * 2 + 4;
    c->setMinimumHeight(linha * linhas + margem);
    c->setMaximumHeight(linha * ate + margem);
    if (maximo > 0)
        QObject::connect(c, &QPlainTextEdit::textChanged, c, [c, maximo] {
            // QPlainTextEdit has no maximum length, so the limit is applied after each change.
            // Pasting up to 510 characters with a limit of 500 keeps the first 500 and puts the
            // cursor at 500 at most.
            const QString t = c->toPlainText();
            if (t.size() <= maximo) return;
            QTextCursor cursor = c->textCursor();
            const int pos = std::min<int>(cursor.position(), maximo);
            // This emits `textChanged` again from inside the handler. The nested call finds the
            // text at exactly `maximo` and returns, so it goes one level deep. Replacing the text
            // also sends the cursor to the start, hence the saved position.
            c->setPlainText(t.left(maximo));
            cursor = c->textCursor();
            cursor.setPosition(pos);
            c->setTextCursor(cursor);
        });
    v->addWidget(c);
    return c;
}

// Adds a row with the label on the left and the switch on the right. The switch is returned with
// its state already set, so a caller that then connects `toggled` hears only later changes.
Interruptor* interruptor(QVBoxLayout* v, const QString& nome, const QString& rotulo, bool ligado) {
    auto* linha = new QHBoxLayout;
    QLabel* r = componentes::rotulo(rotulo);
    r->setTextFormat(Qt::PlainText);
    r->setWordWrap(true);
    linha->addWidget(r, 1);
    auto* s = new Interruptor;
    s->setObjectName(nome);
    s->setAccessibleName(rotulo);
    s->setCheckable(true);
    s->setChecked(ligado);
    linha->addWidget(s);
    v->addLayout(linha);
    return s;
}

// The chip colours are read from the current theme when this is called, so a button keeps the
// colours it was built with. `%4` appears twice because a checked chip has its border in the
// colour of its background.
QString estiloDoChip() {
    const tema::Cores& c = tema::atual().cores();
    return u"QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px;"
           " padding: 4px 10px; } QPushButton:hover { background: %3; }"
           " QPushButton:checked { background: %4; color: %5; border-color: %4; }"_s.arg(
               tema::css(c.naSuperficieVariante), tema::css(c.contornoVariante), tema::css(c.hover),
               tema::css(c.containerSecundario), tema::css(c.naContainerSecundario));
}

} // namespace pecas_chat_site

using namespace pecas_chat_site;

namespace {

// A two-segment choice: two checkable buttons of one exclusive group.
std::pair<QPushButton*, QPushButton*> segmentos(QHBoxLayout* linha, const QString& nome, const QString& a,
                                                const QString& b, QObject* dono) {
    // The group is owned by `dono` and not by the row. It is what makes the two buttons exclude
    // each other; neither starts checked, so the caller or `_atualizar` must choose one.
    auto* grupo = new QButtonGroup(dono);
    grupo->setExclusive(true);
    auto* caixa = new QWidget;
    caixa->setObjectName(nome);
    auto* h = new QHBoxLayout(caixa);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(tema::espaco::xs);
    QPushButton* r[2];
    int i = 0;
    for (const QString& t : {a, b}) {
        // A copy, because `replace` edits in place. Doubling the ampersand makes Qt draw it: "A &
        // B" would otherwise lose the sign and turn the next character into a shortcut.
        QString rotulo = t;
        auto* botao = new QPushButton(rotulo.replace(u'&', u"&&"_s));
        botao->setCheckable(true);
        botao->setCursor(Qt::PointingHandCursor);
        botao->setStyleSheet(estiloDoChip());
        grupo->addButton(botao);
        h->addWidget(botao);
        r[i++] = botao;
    }
    linha->addWidget(caixa);
    return {r[0], r[1]};
}

// The round swatch of a colour, with a white check mark when chosen.
class Amostra : public QPushButton {
public:
    // The colour text is kept as the accessible name, and `_atualizar` compares that name with
    // `_cor` to decide which swatch is checked. Changing the name here would break the selection
    // as well as what a screen reader says.
    explicit Amostra(const QString& cor) : _cor(chat_do_site::_corDe(cor)) {
        setObjectName(u"chat-site-cor-"_s + cor);
        setAccessibleName(cor);
        setCheckable(true);
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        // The default button painting is replaced altogether, so the focus ring has to be drawn
        // here or keyboard users would not see where they are.
        if (hasFocus()) {
            p.setPen(QPen(tema::atual().cores().primaria, 2));
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        p.setPen(QPen(tema::atual().cores().contornoVariante, 1));
        p.setBrush(_cor);
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        if (isChecked())
            recursos::iconeDaInterface(u"check"_s, Qt::white).paint(&p, r.adjusted(5, 5, -5, -5).toRect());
    }

private:
    QColor _cor;
};

// The chat's round avatar: the logo, or a white chat bubble on the chat's colour.
QPixmap avatar(const QColor& cor, const QImage& logo, int lado) {
    // Drawn at twice the logical size to stay sharp on dense screens: a `lado` of 40 makes an 80
    // by 80 pixmap. Once the ratio is set, the painter works in the 0 to 40 range.
    const qreal escala = 2;
    QPixmap px(QSize(lado, lado) * escala);
    px.setDevicePixelRatio(escala);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circulo;
    circulo.addEllipse(QRectF(0, 0, lado, lado));
    // The colour goes down first in both cases, so a logo with transparent parts shows the chat's
    // colour through them.
    p.fillPath(circulo, cor);
    if (!logo.isNull()) {
        p.setClipPath(circulo);
        // The image is stretched to the square, so one that is not square would be distorted.
        // `escolherLogoNoArquivo` already crops its result to a square.
        p.drawImage(QRectF(0, 0, lado, lado), logo);
    } else {
        // A quarter of the side is left free all round: for 40, the bubble is 20 by 20 and starts
        // at 10.
        const int m = lado / 4;
        recursos::iconeDaInterface(u"conversa"_s, Qt::white)
            .paint(&p, QRect(m, m, lado - 2 * m, lado - 2 * m));
    }
    return px;
}

} // namespace

namespace chat_do_site {

// Written in upper case because the match with `_cor` is an exact text comparison. A typed colour
// is upper-cased before it is stored for the same reason, so "#dc2626" checks the "#DC2626"
// swatch.
const QStringList& coresDoEditor() {
    static const QStringList cores{u"#4F46E5"_s, u"#2563EB"_s, u"#0891B2"_s, u"#059669"_s, u"#65A30D"_s,
                                   u"#D97706"_s, u"#DC2626"_s, u"#DB2777"_s, u"#7C3AED"_s, u"#111827"_s};
    return cores;
}

// Lets the person pick a picture and gives back PNG bytes of a 512 by 512 square. Cancelling gives
// `nullopt` in silence; a file that is too large, unreadable or of another format gives `nullopt`
// after a notice.
QCoro::Task<std::optional<QByteArray>> escolherLogoNoArquivo(QWidget* contexto) {
    // The file dialog runs its own event loop, so `contexto` can be destroyed while it is open.
    // The raw pointer is not used after the dialog returns; the guarded one is.
    QPointer<QWidget> vivo(contexto);
    const QString caminho =
        QFileDialog::getOpenFileName(contexto, idioma::t(u"Escolher logo"_s), QString(),
                                     idioma::t(u"Imagens"_s) + u" (*.png *.jpg *.jpeg *.webp)"_s);
    if (caminho.isEmpty() || !vivo) co_return std::nullopt;
    QByteArray bytes;
    try {
        bytes = nucleo::lerArquivoEscolhido(caminho, kMaiorLogo);
    } catch (const nucleo::LeituraExcedida&) {
        visual_mensagens::avisarMensagens(vivo, idioma::t(u"A imagem passa de 12 MB."_s));
        co_return std::nullopt;
    } catch (...) {
        visual_mensagens::avisarMensagens(vivo, idioma::t(u"Não consegui abrir a imagem."_s));
        co_return std::nullopt;
    }
    QBuffer entrada(&bytes);
    entrada.open(QIODevice::ReadOnly);
    QImageReader leitor(&entrada);
    // The format is detected from the bytes, whereas the dialog's filter looks only at the file
    // name. A GIF renamed to .png passes the filter and is refused below.
    const QByteArray formato = leitor.format();
    QImage imagem = leitor.read();
    if (imagem.isNull() || !(formato == "png" || formato == "jpeg" || formato == "webp")) {
        visual_mensagens::avisarMensagens(vivo, idioma::t(u"Não consegui abrir a imagem."_s));
        co_return std::nullopt;
    }
    // Crops the centre to the shorter side before scaling. A 1200 by 800 picture gives 800, cut
    // from x 200 and y 0, then reduced to 512. A smaller picture is enlarged to the same size.
    const int lado = std::min(imagem.width(), imagem.height());
    imagem = imagem.copy((imagem.width() - lado) / 2, (imagem.height() - lado) / 2, lado, lado)
                 .scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer saida(&png);
    saida.open(QIODevice::WriteOnly);
    imagem.save(&saida, "PNG");
    co_return png;
}

} // namespace chat_do_site

EditorDoChatDoSite::EditorDoChatDoSite(std::optional<Json> chat, ServicosDoEditorDoChat servicos,
                                       QWidget* pai)
    : QWidget(pai), _chat(chat && chat->is_object() ? *chat : Json::object()),
      _novo(!chat || !chat->is_object()), _servicos(std::move(servicos)) {
    // A missing chat, or a value that is not an object, opens the editor as a new chat with an
    // empty record. From here to `_montar` the members are filled in, because the form builders
    // read them for their initial values.
    setObjectName(u"chat-site-editor"_s);
    const Json& c = _chat;
    // A new chat and a stored one with an empty colour both start from the first swatch.
    _cor = textoDe(c, "cor").isEmpty() ? u"#4F46E5"_s : textoDe(c, "cor");
    _posicao = textoDe(c, "posicao").isEmpty() ? u"direita"_s : textoDe(c, "posicao");
    const Json* aparencia = json::campo(c, "aparencia");
    _aparencia = aparencia_chat_site::aparenciaPadraoDoSite(aparencia ? std::optional<Json>(*aparencia)
                                                                      : std::nullopt);
    _idioma = textoDe(c, "idioma").isEmpty() ? u"auto"_s : textoDe(c, "idioma");
    _pedirNome = verdade(c, "pedir_nome");
    _pedirEmail = verdade(c, "pedir_email");
    _agente = textoDe(c, "agente");
    // A new chat starts as automatic even though it has no agent yet. The choice takes effect once
    // an agent is picked; until then `corpo` writes "desligado".
    _modo = _novo ? u"automatico"_s : chat_do_site::modoDe(c);
    const Json* horario = json::campo(c, "horario");
    _horario = horario && verdade(*horario, "ligado");
    // Copied into a local on purpose: `["dias"]` refers to the inside of the temporary returned by
    // `horarioDe`, and looping over it directly would leave the loop reading a destroyed object.
    const Json diasGuardados = chat_do_site::horarioDe(c)["dias"];
    for (const Json& d : diasGuardados)
        _dias.insert(int(d.get<qint64>()));
    _ativo = chat_do_site::ativo(c);
    _avancado = chat_do_site::configuracaoAvancadaDoSite(c);
    // Stays unset until the chat has an id. `_salvar` fills it in after the first save, and
    // `_credencial` refuses to work without it.
    if (!_novo && !textoDe(c, "id").isEmpty()) _id = textoDe(c, "id");
    _previaTema = u"claro"_s;
    const QString app = Idioma::codigo();
    // The preview opens in the app's own language when the chat window has it. Any code other than
    // en, es or ja, such as "fr", falls back to Portuguese.
    _previaIdioma = (app == u"en" || app == u"es" || app == u"ja") ? app : u"pt"_s;
    _montar();
    // Loads the attendant's agents only if the caller supplied both functions and the list is not
    // loaded yet. The editor is already on screen by then with whatever `agentes` returns, and is
    // refreshed when loading ends.
    if (_servicos.atendenteCarregado && !_servicos.atendenteCarregado() && _servicos.carregarAtendente) {
        QPointer<EditorDoChatDoSite> vivo(this);
        // The lambda captures nothing and takes all it needs as parameters. A coroutine copies its
        // parameters into its own frame, while captures live in the lambda object, which is gone
        // when the constructor returns and the load may still be running.
        auto carregar = [](QPointer<EditorDoChatDoSite> vivo,
                           std::function<QCoro::Task<>()> f) -> QCoro::Task<> {
            try {
                co_await f();
            } catch (...) {
                // The attendant reports its own failures; the list stays empty here.
            }
            if (vivo) vivo->_atualizar();
        };
        assincrono::soltar(carregar(vivo, _servicos.carregarAtendente), u"[mensagens] "_s);
    }
}

EditorDoChatDoSite::~EditorDoChatDoSite() = default;

// As tall as the window lets the panel be: the form and the preview scroll inside.
QSize EditorDoChatDoSite::sizeHint() const {
    return {1400, 1000};
}

QStringList EditorDoChatDoSite::_linhas(const QString& texto) {
    QStringList r;
    for (const QString& l : texto.split(u'\n'))
        if (const QString t = l.trimmed(); !t.isEmpty()) r << t;
    return r;
}

// Measures the whole window and not this panel, because the panel can be narrower than the window
// that holds it. When the editor is itself the window, its own width is used.
bool EditorDoChatDoSite::_larga() const {
    const QWidget* janela = window();
    return (janela && janela != this ? janela->width() : width()) >= kJanelaLarga;
}

// A picture picked now wins. Otherwise the stored logo counts unless the person has asked to
// remove it, even though the removal is not sent until save.
bool EditorDoChatDoSite::_logoPresente() const {
    return _logoNovo.has_value() || (!_tirarLogo && verdade(_chat, "logo"));
}

// With a stored logo and no new pick this is null, so the avatar and the preview get no picture
// while the button already offers to change the logo.
QImage EditorDoChatDoSite::_imagemDoLogo() const {
    // Only the bytes picked here are drawn: the stored logo's address is not fetched by the
    // editor.
    if (_logoNovo) return QImage::fromData(*_logoNovo);
    return {};
}

// Runs once, from the constructor. The form is built before the preview, and the appearance panel
// last, inside `_arrumar`. Calls to `_atualizar` made along the way return early until all three
// exist.
void EditorDoChatDoSite::_montar() {
    const tema::Cores& c = tema::atual().cores();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QToolButton* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    voltar->setObjectName(u"chat-site-voltar"_s);
    connect(voltar, &QAbstractButton::clicked, this, [this] { _voltar(); });
    QList<QWidget*> fim;
    // A new chat has nothing to delete, so `_apagar_` exists only for a stored one and must be
    // tested before use, as `_definirSalvando` does.
    if (!_novo) {
        _apagar_ = componentes::botaoDeIcone(u"lixeira"_s, idioma::t(u"Apagar"_s));
        _apagar_->setObjectName(u"chat-site-apagar"_s);
        _apagar_->setIcon(recursos::iconeDaInterface(u"lixeira"_s, c.erro));
        connect(_apagar_, &QAbstractButton::clicked, this,
                [this] { assincrono::soltar(_apagar(), u"[mensagens] "_s); });
        fim << _apagar_;
    }
    v->addWidget(componentes::barraDePagina(
        voltar, _novo ? idioma::t(u"Novo chat do site"_s) : idioma::t(u"Editar chat do site"_s), fim));
    _abas = new QTabBar;
    _abas->setObjectName(u"chat-site-editor-abas"_s);
    _abas->addTab(recursos::iconeDaInterface(u"editar"_s, c.naSuperficie), idioma::t(u"Editar"_s));
    _abas->addTab(recursos::iconeDaInterface(u"olho"_s, c.naSuperficie), idioma::t(u"Prévia"_s));
    _abas->setStyleSheet(tema::atual().estiloDeAbas());
    _abas->setExpanding(false);
    // Connected after the tabs are added: adding the first tab already emits `currentChanged`, and
    // `_arrumar` would then run before the columns it shows and hides exist.
    connect(_abas, &QTabBar::currentChanged, this, [this] { _arrumar(); });
    v->addWidget(_abas);
    auto* corpo = new QWidget;
    _corpoDaPagina = new QHBoxLayout(corpo);
    _corpoDaPagina->setContentsMargins(0, 0, 0, 0);
    _corpoDaPagina->setSpacing(0);
    _rolagem = new QScrollArea;
    _rolagem->setObjectName(u"chat-site-editor-lista"_s);
    _rolagem->setWidgetResizable(true);
    _rolagem->setFrameShape(QFrame::NoFrame);
    _rolagem->verticalScrollBar()->setStyleSheet(tema::atual().estiloDeRolagem());
    _rolagem->setWidget(_formulario());
    _corpoDaPagina->addWidget(_rolagem);
    _divisor = new QFrame;
    static_cast<QFrame*>(_divisor)->setFrameShape(QFrame::VLine);
    _divisor->setStyleSheet(u"color: %1;"_s.arg(tema::css(c.divisor)));
    _corpoDaPagina->addWidget(_divisor);
    auto* rolagemDaPrevia = new QScrollArea;
    rolagemDaPrevia->setWidgetResizable(true);
    rolagemDaPrevia->setFrameShape(QFrame::NoFrame);
    rolagemDaPrevia->verticalScrollBar()->setStyleSheet(tema::atual().estiloDeRolagem());
    rolagemDaPrevia->setWidget(_previaAoVivo());
    _colunaDaPrevia = rolagemDaPrevia;
    _corpoDaPagina->addWidget(_colunaDaPrevia, 1);
    v->addWidget(corpo, 1);
    // Records the layout in use before `_arrumar`, which compares against it and later decides by
    // it whether the small preview is needed.
    _largaAntes = _larga();
    _arrumar();
    _atualizar();
}

// Builds the scrolling form from top to bottom with the stored values. Fields shown in the preview
// call `_atualizar` when they change; the others either set a member or are simply read by
// `corpo`.
QWidget* EditorDoChatDoSite::_formulario() {
    const tema::Cores& c = tema::atual().cores();
    auto* pagina = new QWidget;
    auto* v = new QVBoxLayout(pagina);
    v->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::gg);
    v->setSpacing(tema::espaco::xs + 2);

    v->addWidget(titulo(idioma::t(u"Aparência"_s)));
    _nome =
        caixa(v, u"chat-site-nome"_s, idioma::t(u"Nome que aparece no topo"_s), textoDe(_chat, "nome"), 60);
    connect(_nome, &QLineEdit::textChanged, this, [this] { _atualizar(); });
    _subtitulo = caixa(v, u"chat-site-subtitulo"_s, idioma::t(u"Frase abaixo do nome (opcional)"_s),
                       textoDe(_chat, "subtitulo"), 80, idioma::t(u"Respondemos em minutos"_s));
    connect(_subtitulo, &QLineEdit::textChanged, this, [this] { _atualizar(); });

    QLabel* rotuloCor = componentes::rotulo(idioma::t(u"Cor"_s), "secundario");
    v->addWidget(rotuloCor);
    auto* amostras = new QWidget;
    auto* fluxo = new LayoutDeFluxo(tema::espaco::xs + 2, tema::espaco::xs + 2, Qt::AlignLeft, amostras);
    fluxo->setContentsMargins(0, 0, 0, 0);
    for (const QString& cor : chat_do_site::coresDoEditor()) {
        auto* a = new Amostra(cor);
        // `_corPersonalizada` is created further down, which works because the lambda reads the
        // member at click time. Clicking the swatch already chosen would uncheck it, but
        // `_definirCor` leads to `_atualizar`, which checks it again.
        connect(a, &QPushButton::clicked, this, [this, cor] {
            _corPersonalizada->setText(cor);
            _definirCor(cor);
        });
        fluxo->addWidget(a);
        _amostras << a;
    }
    v->addWidget(amostras);
    _corPersonalizada =
        caixa(v, u"site-aparencia-primaria"_s, idioma::t(u"Cor primária"_s), _cor, 7, u"#635BFF"_s);
    // `textEdited` fires for typing but not for `setText`, so a click on a swatch does not come
    // back through here. Text that is not yet a valid colour, such as "#DC2", leaves `_cor` and
    // the preview as they were.
    connect(_corPersonalizada, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (aparencia_chat_site::corValidaDoSite(t)) _definirCor(t.toUpper());
    });

    auto* linhaDoLogo = new QHBoxLayout;
    linhaDoLogo->setSpacing(tema::espaco::p);
    _avatar = new QLabel;
    _avatar->setObjectName(u"chat-site-avatar"_s);
    _avatar->setFixedSize(40, 40);
    linhaDoLogo->addWidget(_avatar);
    _botaoLogo = componentes::botao(QString());
    _botaoLogo->setObjectName(u"chat-site-logo"_s);
    _botaoLogo->setIcon(recursos::iconeDaInterface(u"imagem"_s, c.primaria));
    connect(_botaoLogo, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_escolherLogo(), u"[mensagens] "_s); });
    linhaDoLogo->addWidget(_botaoLogo);
    _tirar = componentes::botao(idioma::t(u"Tirar"_s));
    _tirar->setObjectName(u"chat-site-logo-tirar"_s);
    // Forgets a fresh pick and marks the stored logo for removal. Nothing is sent here; `_salvar`
    // makes the request.
    connect(_tirar, &QPushButton::clicked, this, [this] {
        _logoNovo.reset();
        _tirarLogo = true;
        _atualizar();
    });
    linhaDoLogo->addWidget(_tirar);
    linhaDoLogo->addStretch();
    v->addLayout(linhaDoLogo);

    // The appearance block: a section that opens and closes.
    auto* cabeca = new QPushButton(idioma::t(u"Personalizar botão e janela"_s));
    cabeca->setObjectName(u"chat-site-aparencia"_s);
    cabeca->setCheckable(true);
    cabeca->setIcon(recursos::iconeDaInterface(u"paleta"_s, c.primaria));
    cabeca->setCursor(Qt::PointingHandCursor);
    cabeca->setStyleSheet(
        u"QPushButton { text-align: left; padding: 8px 10px; border: 1px solid %1;"
        " border-radius: 10px; background: %2; color: %3; }"_s.arg(
            tema::css(c.cartaoBorda), tema::css(c.containerMaisBaixo), tema::css(c.naSuperficie)));
    v->addSpacing(tema::espaco::xs);
    v->addWidget(cabeca);
    // Left empty here. `_arrumar` puts the appearance panel in it and replaces that panel when the
    // layout changes, while this box and its open or closed state stay.
    _caixaDaAparencia = new QWidget;
    auto* colunaDaAparencia = new QVBoxLayout(_caixaDaAparencia);
    colunaDaAparencia->setContentsMargins(tema::espaco::xs, tema::espaco::p, tema::espaco::xs,
                                          tema::espaco::p);
    _caixaDaAparencia->setVisible(false);
    v->addWidget(_caixaDaAparencia);
    connect(cabeca, &QPushButton::toggled, _caixaDaAparencia, &QWidget::setVisible);

    v->addWidget(titulo(idioma::t(u"Conversa"_s)));
    _saudacao = caixaLonga(v, u"chat-site-saudacao"_s, idioma::t(u"Saudação"_s), textoDe(_chat, "saudacao"),
                           2, 4, kMaiorTextoLongo, idioma::t(u"Oi! Como posso ajudar?"_s));
    connect(_saudacao, &QPlainTextEdit::textChanged, this, [this] { _atualizar(); });
    QLabel* rotuloIdioma = componentes::rotulo(idioma::t(u"Idioma da janela"_s), "secundario");
    v->addWidget(rotuloIdioma);
    _comboIdioma = new QComboBox;
    _comboIdioma->setObjectName(u"chat-site-idioma"_s);
    _comboIdioma->setAccessibleName(idioma::t(u"Idioma da janela"_s));
    _comboIdioma->addItem(idioma::t(u"O do navegador do visitante"_s), u"auto"_s);
    for (const auto& [codigo, nome] : {std::pair{u"pt"_s, u"Português"_s}, std::pair{u"en"_s, u"English"_s},
                                       std::pair{u"es"_s, u"Español"_s}, std::pair{u"ja"_s, u"日本語"_s}})
        _comboIdioma->addItem(nome, codigo);
    // `findData` gives -1 for a code that is not listed, and the first entry is shown instead.
    // `_idioma` itself keeps the stored code until the person picks another.
    _comboIdioma->setCurrentIndex(std::max(0, _comboIdioma->findData(_idioma)));
    // `activated` is emitted only when a person chooses an item, never when the index is set by
    // code.
    connect(_comboIdioma, &QComboBox::activated, this, [this](int i) {
        const QString v = _comboIdioma->itemData(i).toString();
        _idioma = v.isEmpty() ? u"auto"_s : v;
        _atualizar();
    });
    v->addWidget(_comboIdioma);
    // These two answers only set a member: nothing that `_atualizar` draws depends on them.
    connect(interruptor(v, u"chat-site-pedir-nome"_s,
                        idioma::t(u"Pedir o nome do visitante (opcional para ele)"_s), _pedirNome),
            &QAbstractButton::toggled, this, [this](bool sim) { _pedirNome = sim; });
    connect(interruptor(v, u"chat-site-pedir-email"_s,
                        idioma::t(u"Pedir o e-mail do visitante (opcional para ele)"_s), _pedirEmail),
            &QAbstractButton::toggled, this, [this](bool sim) { _pedirEmail = sim; });

    v->addWidget(titulo(idioma::t(u"Quem responde"_s)));
    QLabel* rotuloAgente = componentes::rotulo(idioma::t(u"Agente do Atendente IA"_s), "secundario");
    v->addWidget(rotuloAgente);
    _comboAgente = new QComboBox;
    _comboAgente->setObjectName(u"chat-site-agente"_s);
    _comboAgente->setAccessibleName(idioma::t(u"Agente do Atendente IA"_s));
    // The items are put in by `_atualizar`, which clears and refills this box each time. With
    // `currentIndexChanged` in place of `activated`, that refill would overwrite `_agente` and
    // call `_atualizar` again from within itself.
    connect(_comboAgente, &QComboBox::activated, this, [this](int i) {
        _agente = _comboAgente->itemData(i).toString();
        _atualizar();
    });
    v->addWidget(_comboAgente);
    _semAgentes = nota(
        idioma::t(u"Crie um agente em Mensagens › Atendente IA (informações do negócio, regras e o MCP do "
                  u"seu servidor, se quiser) e volte aqui."_s));
    _semAgentes->setObjectName(u"chat-site-sem-agentes"_s);
    v->addWidget(_semAgentes);
    _blocoDoModo = new QWidget;
    auto* colunaDoModo = new QVBoxLayout(_blocoDoModo);
    colunaDoModo->setContentsMargins(0, 0, 0, 0);
    colunaDoModo->setSpacing(tema::espaco::xs + 2);
    QLabel* anonimo =
        nota(idioma::t(u"Quem escreve no site é anônimo: no agente deste chat, libere só ferramentas com o "
                       u"que qualquer pessoa pode saber (catálogo, preço, horário). Nunca dados de "
                       u"outros clientes."_s),
             c.erro);
    anonimo->setObjectName(u"chat-site-aviso-anonimo"_s);
    colunaDoModo->addWidget(anonimo);
    auto* linhaDoModo = new QHBoxLayout;
    // `this` owns the button group. The two buttons start unchecked and get their state from
    // `_modo` in `_atualizar`.
    auto [sugerir, automatico] = segmentos(linhaDoModo, u"chat-site-modo"_s, idioma::t(u"IA sugere"_s),
                                           idioma::t(u"IA responde"_s), this);
    _modoSugerir = sugerir;
    _modoAutomatico = automatico;
    sugerir->setObjectName(u"chat-site-modo-sugerir"_s);
    automatico->setObjectName(u"chat-site-modo-automatico"_s);
    connect(sugerir, &QAbstractButton::clicked, this, [this] {
        _modo = u"sugerir"_s;
        _atualizar();
    });
    connect(automatico, &QAbstractButton::clicked, this, [this] {
        _modo = u"automatico"_s;
        _atualizar();
    });
    linhaDoModo->addStretch();
    colunaDoModo->addLayout(linhaDoModo);
    _notaDoModo = nota(QString());
    colunaDoModo->addWidget(_notaDoModo);
    v->addWidget(_blocoDoModo);

    v->addWidget(titulo(idioma::t(u"Horário de atendimento"_s)));
    const Json horario = chat_do_site::horarioDe(_chat);
    const Json* guardado = json::campo(_chat, "horario");
    // The default is used only when the key is absent. With no "inicio" the box shows 09:00, but a
    // stored empty string or null leaves it blank, so a value cleared earlier does not come back
    // filled in.
    const auto hor = [&](const char* chave, const QString& padrao) {
        const QString t = guardado && guardado->is_object() ? textoDe(*guardado, chave) : QString();
        return t.isEmpty() && !(guardado && json::campo(*guardado, chave)) ? padrao : t;
    };
    connect(interruptor(v, u"chat-site-horario"_s, idioma::t(u"Avisar quando estiver fora do horário"_s),
                        _horario),
            &QAbstractButton::toggled, this, [this](bool sim) {
                _horario = sim;
                _atualizar();
            });
    _blocoDoHorario = new QWidget;
    auto* colunaDoHorario = new QVBoxLayout(_blocoDoHorario);
    colunaDoHorario->setContentsMargins(0, 0, 0, 0);
    colunaDoHorario->setSpacing(tema::espaco::xs + 2);
    auto* chips = new QWidget;
    auto* fluxoDosDias = new LayoutDeFluxo(tema::espaco::xs + 2, tema::espaco::xs + 2, Qt::AlignLeft, chips);
    fluxoDosDias->setContentsMargins(0, 0, 0, 0);
    // The position in this list is the day number that is stored: 0 is Monday and 6 is Sunday.
    // Reordering the names would change the meaning of saved schedules.
    const QStringList dias{u"Seg"_s, u"Ter"_s, u"Qua"_s, u"Qui"_s, u"Sex"_s, u"Sáb"_s, u"Dom"_s};
    for (int dia = 0; dia < 7; ++dia) {
        auto* chip = new QPushButton(idioma::t(dias[dia]));
        chip->setObjectName(u"chat-site-dia-"_s + QString::number(dia));
        chip->setCheckable(true);
        // The state is set before `toggled` is connected, so building the chips does not write
        // into `_dias`.
        chip->setChecked(_dias.contains(dia));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(estiloDoChip());
        connect(chip, &QPushButton::toggled, this, [this, dia](bool sim) {
            if (sim)
                _dias.insert(dia);
            else
                _dias.remove(dia);
        });
        fluxoDosDias->addWidget(chip);
    }
    colunaDoHorario->addWidget(chips);
    auto* horas = new QHBoxLayout;
    auto* colunaAbre = new QVBoxLayout;
    auto* colunaFecha = new QVBoxLayout;
    _inicio = caixa(colunaAbre, u"chat-site-inicio"_s, idioma::t(u"Abre"_s), hor("inicio", u"09:00"_s));
    _fim = caixa(colunaFecha, u"chat-site-fim"_s, idioma::t(u"Fecha"_s), hor("fim", u"18:00"_s));
    horas->addLayout(colunaAbre);
    horas->addLayout(colunaFecha);
    colunaDoHorario->addLayout(horas);
    _fuso = caixa(colunaDoHorario, u"chat-site-fuso"_s, idioma::t(u"Fuso horário"_s),
                  hor("fuso", u"America/Sao_Paulo"_s));
    _fora =
        caixaLonga(colunaDoHorario, u"chat-site-fora"_s, idioma::t(u"Mensagem fora do horário (opcional)"_s),
                   textoDe(_chat, "fora_horario"), 2, 3, kMaiorTextoLongo);
    v->addWidget(_blocoDoHorario);
    Q_UNUSED(horario);

    v->addWidget(titulo(idioma::t(u"Onde o chat abre"_s)));
    // Shown one per line and without a length limit. `corpo` splits the text again and is more
    // lenient than the label: commas, semicolons and spaces separate addresses too.
    _dominios = caixaLonga(v, u"chat-site-dominios"_s, idioma::t(u"Domínios do seu site (um por linha)"_s),
                           textosDe(_chat, "dominios").join(u'\n'), 2, 5, 0,
                           u"loja.exemplo.com\n*.loja.exemplo.com"_s);
    v->addWidget(
        nota(idioma::t(u"Fora destes endereços o chat não abre. Use *. para incluir os subdomínios."_s)));

    // The advanced sections edit `_avancado` in place; the keys are made by the server on
    // request and shown once.
    ServicosDasSecoes secoes;
    // The advanced sections keep these callbacks, so they hold a guarded pointer and do nothing
    // once the editor is gone.
    QPointer<EditorDoChatDoSite> eu(this);
    // The id is asked for at each call and not copied now, because a new chat receives it only
    // after its first save.
    secoes.id = [eu]() -> std::optional<QString> { return eu ? eu->_id : std::nullopt; };
    secoes.credencial = [eu](QString tipo) {
        if (eu) assincrono::soltar(eu->_credencial(std::move(tipo)), u"[mensagens] "_s);
    };
    secoes.mudou = [eu] {
        if (eu) eu->_atualizar();
    };
    _secoes = new SecoesAvancadasDoChat(_avancado, std::move(secoes));
    v->addWidget(_secoes);

    v->addWidget(titulo(idioma::t(u"Privacidade"_s)));
    _aviso = caixaLonga(v, u"chat-site-aviso"_s, idioma::t(u"Aviso extra ao visitante (opcional)"_s),
                        textoDe(_chat, "aviso"), 1, 3, kMaiorTextoLongo);
    _privacidade =
        caixa(v, u"chat-site-privacidade"_s, idioma::t(u"Link da sua política de privacidade (opcional)"_s),
              textoDe(_chat, "privacidade_url"), 0, u"https://"_s);
    // A hint for on-screen keyboards. It does not check the address, which is sent as typed apart
    // from outer spaces.
    _privacidade->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    connect(interruptor(v, u"chat-site-ativo"_s, idioma::t(u"Chat ligado no site"_s), _ativo),
            &QAbstractButton::toggled, this, [this](bool sim) { _ativo = sim; });

    // Plain text, because the messages can come from an error reply and must not be read as
    // markup. `_atualizar` also tests this pointer to know that the form has been built this far.
    _erro = new QLabel;
    _erro->setObjectName(u"chat-site-erro"_s);
    _erro->setTextFormat(Qt::PlainText);
    _erro->setWordWrap(true);
    _erro->setStyleSheet(u"color: %1;"_s.arg(tema::css(c.erro)));
    _erro->hide();
    v->addSpacing(tema::espaco::p);
    v->addWidget(_erro);
    auto* linhaDoSalvar = new QHBoxLayout;
    _salvar_ = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
    _salvar_->setObjectName(u"chat-site-salvar"_s);
    _salvar_->setIcon(recursos::iconeDaInterface(u"check"_s, c.naPrimaria));
    connect(_salvar_, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_salvar(), u"[mensagens] "_s); });
    _anelDoSalvar = componentes::girador(16, 2);
    _anelDoSalvar->hide();
    linhaDoSalvar->addWidget(_anelDoSalvar);
    linhaDoSalvar->addWidget(_salvar_, 1);
    v->addLayout(linhaDoSalvar);
    v->addStretch();
    return pagina;
}

// Builds the preview column: the device, theme and language choices, and the place where
// `_novaPrevia` puts the preview. These choices affect only the preview and are not part of what
// `corpo` saves.
QWidget* EditorDoChatDoSite::_previaAoVivo() {
    const tema::Cores& c = tema::atual().cores();
    auto* caixa = new QWidget;
    caixa->setObjectName(u"chat-site-previa-ao-vivo"_s);
    auto* v = new QVBoxLayout(caixa);
    v->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::gg);
    v->setSpacing(tema::espaco::xs + 2);
    v->addWidget(componentes::textoSimples(idioma::t(u"Prévia ao vivo"_s), tema::Papel::tituloDeLista,
                                           c.naSuperficie, true));
    v->addWidget(nota(idioma::t(u"Como o visitante vê, sem enviar nada."_s)));
    auto* controles = new QHBoxLayout;
    controles->setSpacing(tema::espaco::p);
    auto [computador, celular] = segmentos(controles, u"chat-site-previa-aparelho"_s,
                                           idioma::t(u"Computador"_s), idioma::t(u"Celular"_s), this);
    _aparelhoComputador = computador;
    _aparelhoCelular = celular;
    computador->setObjectName(u"chat-site-previa-computador"_s);
    celular->setObjectName(u"chat-site-previa-celular"_s);
    computador->setChecked(true);
    connect(computador, &QAbstractButton::clicked, this, [this] {
        // A click on the segment already chosen still emits `clicked`. Without this test it would
        // discard the preview and start a new one for no change.
        if (!_previaCelular) return;
        _previaCelular = false;
        _novaPrevia();
    });
    connect(celular, &QAbstractButton::clicked, this, [this] {
        if (_previaCelular) return;
        _previaCelular = true;
        _novaPrevia();
    });
    auto [claro, escuro] =
        segmentos(controles, u"chat-site-previa-tema"_s, idioma::t(u"Claro"_s), idioma::t(u"Escuro"_s), this);
    _temaClaro = claro;
    _temaEscuro = escuro;
    claro->setObjectName(u"chat-site-previa-claro"_s);
    escuro->setObjectName(u"chat-site-previa-escuro"_s);
    // Matches the `_previaTema` set in the constructor. From here on the group keeps the buttons
    // right, since `_atualizar` does not set them.
    claro->setChecked(true);
    connect(claro, &QAbstractButton::clicked, this, [this] {
        _previaTema = u"claro"_s;
        _atualizar();
    });
    connect(escuro, &QAbstractButton::clicked, this, [this] {
        _previaTema = u"escuro"_s;
        _atualizar();
    });
    _comboPrevia = new QComboBox;
    _comboPrevia->setObjectName(u"chat-site-previa-idioma"_s);
    _comboPrevia->setAccessibleName(idioma::t(u"Idioma da janela"_s));
    for (const auto& [codigo, nome] : {std::pair{u"pt"_s, u"Português"_s}, std::pair{u"en"_s, u"English"_s},
                                       std::pair{u"es"_s, u"Español"_s}, std::pair{u"ja"_s, u"日本語"_s}})
        _comboPrevia->addItem(nome, codigo);
    connect(_comboPrevia, &QComboBox::activated, this, [this](int i) {
        const QString v = _comboPrevia->itemData(i).toString();
        _previaIdioma = v.isEmpty() ? u"pt"_s : v;
        _atualizar();
    });
    controles->addWidget(_comboPrevia);
    controles->addStretch();
    v->addLayout(controles);
    v->addSpacing(tema::espaco::p);
    _lugarDaPrevia = new QWidget;
    auto* h = new QHBoxLayout(_lugarDaPrevia);
    h->setContentsMargins(0, 0, 0, 0);
    v->addWidget(_lugarDaPrevia);
    v->addStretch();
    // Creates the first preview. The `_atualizar` at its end returns at once during construction,
    // as there is no appearance panel yet.
    _novaPrevia();
    return caixa;
}

// A device switch starts the preview afresh (open again), as a new preview.
void EditorDoChatDoSite::_novaPrevia() {
    auto* h = static_cast<QHBoxLayout*>(_lugarDaPrevia->layout());
    if (_previa) {
        h->removeWidget(_previa);
        componentes::tirarDaTela(_previa);
        _previa = nullptr;
    }
    // Removes the stretches left from the previous preview; deleting a layout item does not delete
    // a widget. Without this, each device switch would add two more stretches.
    while (QLayoutItem* item = h->takeAt(0))
        delete item;
    // Only what a fresh preview needs at birth goes in here. `_atualizar` starts from the
    // preview's current input, so `comecaAberta` and `altura` carry over to later updates.
    EntradaDaPrevia e;
    e.comecaAberta = true;
    e.celular = _previaCelular;
    e.altura = _previaCelular ? 600 : 500;
    _previa = new PreviaDoChatSite(e);
    _previa->setObjectName(u"chat-site-previa-"_s + (_previaCelular ? u"true"_s : u"false"_s));
    _previa->setMaximumWidth(_previaCelular ? 390 : 760);
    h->addStretch();
    // The preview's stretch of 100 against 0 lets it grow up to its maximum width first. The space
    // left over goes to both sides and centres it.
    h->addWidget(_previa, 100);
    h->addStretch();
    _atualizar();
}

// Applies the wide or tabbed layout and makes sure there is an appearance panel that suits it.
// Called on a tab change, on crossing the width limit and once while building.
void EditorDoChatDoSite::_arrumar() {
    const bool larga = _larga();
    _abas->setVisible(!larga);
    _divisor->setVisible(larga);
    if (larga) {
        _rolagem->setFixedWidth(kLarguraDoFormulario);
        _rolagem->show();
        _colunaDaPrevia->show();
    } else {
        // Undoes `setFixedWidth`, which sets both the minimum and the maximum. Otherwise the form
        // would stay 560 wide in the tabbed layout.
        _rolagem->setMinimumWidth(0);
        _rolagem->setMaximumWidth(QWIDGETSIZE_MAX);
        _rolagem->setVisible(_abas->currentIndex() == 0);
        _colunaDaPrevia->setVisible(_abas->currentIndex() == 1);
    }
    // The appearance panel carries its own small preview only when the live one is in a tab.
    if (!_aparenciaUi || _largaAntes != larga) {
        // Must be updated before the `_atualizar` below, which reads it to fill in
        // `previaPequena`.
        _largaAntes = larga;
        // The old panel can be dropped without losing edits, because its callbacks have already
        // copied every change into `_aparencia` and `_posicao`.
        if (_aparenciaUi) componentes::tirarDaTela(_aparenciaUi);
        EntradaDaAparencia e;
        e.previaPequena = !larga;
        e.aoMudar = [this](Json novo) {
            _aparencia = std::move(novo);
            _atualizar();
        };
        e.aoMudarPosicao = [this](QString p) {
            _posicao = std::move(p);
            _atualizar();
        };
        e.aparencia = _aparencia;
        e.cor = _cor;
        e.posicao = _posicao;
        _aparenciaUi = new AparenciaDoChatSite(e);
        _caixaDaAparencia->layout()->addWidget(_aparenciaUi);
        _atualizar();
    }
}

void EditorDoChatDoSite::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Acts only when the width limit is crossed, for example from 1010 to 990. Rebuilding the
    // appearance panel at every resize step would be costly and would reset it under the person's
    // hands.
    if (_larga() != _largaAntes) _arrumar();
}

// Takes the colour as it is, so callers pass one already checked and in upper case; the swatch
// comparison depends on it.
void EditorDoChatDoSite::_definirCor(const QString& cor) {
    _cor = cor;
    _atualizar();
}

// Redraws everything that depends on the editor's state. It runs on each keystroke in the name,
// subtitle and greeting, so it should stay cheap and must not set the text of those boxes.
void EditorDoChatDoSite::_atualizar() {
    // The builders call this before the editor is complete. Until the preview, the appearance
    // panel and the error label all exist there is nothing to update.
    if (!_previa || !_aparenciaUi || !_erro) return;
    const tema::Cores& c = tema::atual().cores();
    for (QPushButton* a : std::as_const(_amostras)) {
        const bool escolhida = a->accessibleName() == _cor;
        // `setChecked` can emit `toggled` but not `clicked`, and the swatches listen only to
        // `clicked`, so this does not loop.
        a->setChecked(escolhida);
        a->setAccessibleDescription(escolhida ? idioma::t(u"Selecionada"_s) : QString());
    }
    const QImage logo = _imagemDoLogo();
    _avatar->setPixmap(avatar(chat_do_site::_corDe(_cor), logo, 40));
    _botaoLogo->setText(_logoPresente() ? idioma::t(u"Trocar logo"_s) : idioma::t(u"Escolher logo"_s));
    _tirar->setVisible(_logoPresente());

    // Agents: read at every redraw; a stored agent stays chosen until the person picks.
    const QList<Json> agentes = _servicos.agentes ? _servicos.agentes() : QList<Json>{};
    _comboAgente->clear();
    _comboAgente->addItem(idioma::t(u"Nenhum: só pessoas respondem"_s), QString());
    for (const Json& a : agentes) {
        QString nome = textoDe(a, "nome");
        _comboAgente->addItem(nome, textoDe(a, "id"));
    }
    // An id missing from the list gives -1 and shows the first entry, yet `_agente` is not
    // touched. Saving before the agents have loaded therefore keeps the stored agent, and the mode
    // block below stays visible for it.
    const int escolhido = _agente.isEmpty() ? 0 : _comboAgente->findData(_agente);
    _comboAgente->setCurrentIndex(std::max(0, escolhido));
    _semAgentes->setVisible(agentes.isEmpty());
    _blocoDoModo->setVisible(!_agente.isEmpty());
    // Any mode other than "sugerir" is shown as automatic, which matches how `corpo` writes it.
    const bool sugere = _modo == u"sugerir";
    _modoSugerir->setChecked(sugere);
    _modoAutomatico->setChecked(!sugere);
    _notaDoModo->setText(
        sugere ? idioma::t(u"A IA escreve um rascunho e uma pessoa da equipe envia."_s)
               : idioma::t(u"A IA responde sozinha com as informações do agente e chama uma pessoa "
                           u"quando não sabe."_s));
    _blocoDoHorario->setVisible(_horario);
    Q_UNUSED(c);

    // The preview's language follows the window's language when that is fixed.
    const bool auto_ = _idioma == u"auto";
    _comboPrevia->setEnabled(auto_);
    // With the window fixed to "en", the preview shows "en" and its own choice is disabled.
    // `_previaIdioma` is kept, so going back to "auto" restores the language previewed before.
    const QString idiomaDaPrevia = auto_ ? _previaIdioma : _idioma;
    _comboPrevia->setCurrentIndex(std::max(0, _comboPrevia->findData(idiomaDaPrevia)));

    // Starts from the preview's present input and replaces only what the form controls, so the
    // values given when it was created survive.
    EntradaDaPrevia e = _previa->entrada();
    e.aparencia = _aparencia;
    e.cor = _cor;
    e.posicao = _posicao;
    e.nome = _nome->text();
    e.saudacao = _saudacao->toPlainText();
    e.logo = logo;
    e.celular = _previaCelular;
    e.temaDaPrevia = _previaTema;
    e.idioma = idiomaDaPrevia;
    e.prechat = _avancado.value("prechat", Json::object());
    e.subtitulo = _subtitulo->text();
    _previa->definir(std::move(e));

    // Built from nothing each time, unlike the preview's input, so both callbacks must be set
    // again here. Leaving them out would hand the panel an input without them.
    EntradaDaAparencia a;
    a.aparencia = _aparencia;
    a.cor = _cor;
    a.posicao = _posicao;
    a.nome = _nome->text();
    a.saudacao = _saudacao->toPlainText();
    a.logo = logo;
    // The panel needs its own small preview only in the tabbed layout, where the live one is out
    // of sight while editing.
    a.previaPequena = !_largaAntes;
    a.aoMudar = [this](Json novo) {
        _aparencia = std::move(novo);
        _atualizar();
    };
    a.aoMudarPosicao = [this](QString p) {
        _posicao = std::move(p);
        _atualizar();
    };
    _aparenciaUi->definir(std::move(a));
}

// Builds the record to save without changing the editor. The chat's id and the logo are not added
// here: `_salvar` passes the id separately and sends the logo in its own request.
Json EditorDoChatDoSite::corpo() const {
    // A copy, so that folding in the boxes at save time leaves the record being edited as it was,
    // and a failed save can be repeated.
    Json avancado = _avancado;
    // Folded in at save time: the boxes the advanced record keeps only then.
    _secoes->dobrar(avancado, _fuso->text());
    Json r = Json::object();
    // The advanced keys go in first. The form's own fields are assigned after them and win when
    // both have the same key.
    for (auto it = avancado.begin(); it != avancado.end(); ++it)
        r[it.key()] = it.value();
    r["nome"] = _nome->text().trimmed().toStdString();
    r["subtitulo"] = _subtitulo->text().trimmed().toStdString();
    r["cor"] = _cor.toStdString();
    r["posicao"] = _posicao.toStdString();
    r["aparencia"] = _aparencia;
    r["saudacao"] = _saudacao->toPlainText().trimmed().toStdString();
    r["fora_horario"] = _fora->toPlainText().trimmed().toStdString();
    // `_dias` is kept as a set, with no order to rely on. Sorting makes the same days always give
    // the same list, such as [0, 1, 4].
    QList<int> dias(_dias.begin(), _dias.end());
    std::sort(dias.begin(), dias.end());
    Json listaDeDias = Json::array();
    for (int d : dias)
        listaDeDias.push_back(d);
    r["horario"] = Json{{"ligado", _horario},
                        {"dias", std::move(listaDeDias)},
                        {"inicio", _inicio->text().trimmed().toStdString()},
                        {"fim", _fim->text().trimmed().toStdString()},
                        {"fuso", _fuso->text().trimmed().toStdString()}};
    r["idioma"] = _idioma.toStdString();
    // Takes runs of spaces, line breaks, commas and semicolons as one separator: "a.com, b.com"
    // followed by a line "c.com" gives three entries. Static, so the pattern is compiled once.
    static const QRegularExpression separador(u"[\\s,;]+"_s);
    r["dominios"] = listaDeTextos(_dominios->toPlainText().split(separador, Qt::SkipEmptyParts));
    r["pedir_nome"] = _pedirNome;
    r["pedir_email"] = _pedirEmail;
    r["aviso"] = _aviso->toPlainText().trimmed().toStdString();
    r["privacidade_url"] = _privacidade->text().trimmed().toStdString();
    r["ativo"] = _ativo;
    // Without an agent the mode is written as "desligado" whatever the buttons last said. `_modo`
    // keeps its value, so choosing an agent again brings the earlier mode back.
    r["modo"] = _agente.isEmpty() ? "desligado" : (_modo == u"sugerir" ? "sugerir" : "automatico");
    r["agente"] = _agente.toStdString();
    return r;
}

// An empty text hides the label. The label sits near the end of a long form, so a new message is
// scrolled into view.
void EditorDoChatDoSite::_mostrarErro(const QString& texto) {
    _erro->setText(texto);
    _erro->setVisible(!texto.isEmpty());
    if (!texto.isEmpty()) _rolagem->ensureWidgetVisible(_erro);
}

// Besides greying out the buttons, `_salvando` is what `_salvar` and `_apagar` test on entry, so a
// second request cannot start during a save.
void EditorDoChatDoSite::_definirSalvando(bool sim) {
    _salvando = sim;
    _salvar_->setEnabled(!sim);
    if (_apagar_) _apagar_->setEnabled(!sim);
    _anelDoSalvar->setVisible(sim);
}

// Passes on `_salvo` and not an empty result: if the record was saved but the logo request failed,
// the caller still learns of the saved chat when the person leaves.
void EditorDoChatDoSite::_voltar() {
    if (_servicos.fechar) _servicos.fechar(_salvo);
}

// Saves the record, then the logo if it changed, and closes the editor. Any failure keeps it open
// with the message shown and the unsent logo choice still pending, so pressing the button again
// retries.
QCoro::Task<> EditorDoChatDoSite::_salvar() {
    if (_salvando) co_return;
    if (_nome->text().trimmed().isEmpty()) {
        _mostrarErro(idioma::t(u"Dê um nome ao chat (aparece no topo da janela)."_s));
        co_return;
    }
    QPointer<EditorDoChatDoSite> vivo(this);
    _definirSalvando(true);
    _mostrarErro(QString());
    // Captured once, so that the record and the logo are sent under the same session even if the
    // current one changes while waiting.
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    try {
        Json resposta = co_await ChatsDoSite::salvar(sessao, _id, corpo());
        if (!vivo) co_return;
        const QString novoId = textoDe(resposta, "id");
        // Stored before the logo is sent. If that second request fails, the next attempt passes
        // this id and not an empty one, so it refers to the chat just created.
        if (!novoId.isEmpty()) _id = novoId;
        _salvo = resposta;
        const QString avisoIa = textoDe(resposta, "aviso_ia");
        // A new picture and a removal are never both pending: `_escolherLogo` clears the removal
        // mark and the removal button clears the pick. Each is cleared only after its request
        // succeeds.
        if (_id && _logoNovo) {
            const QByteArray bytes = *_logoNovo;
            co_await ChatsDoSite::trocarLogo(sessao, *_id, bytes);
            if (!vivo) co_return;
            _logoNovo.reset();
        } else if (_id && _tirarLogo) {
            co_await ChatsDoSite::tirarLogo(sessao, *_id);
            if (!vivo) co_return;
            _tirarLogo = false;
        }
        if (!avisoIa.isEmpty()) visual_mensagens::avisarMensagens(this, avisoIa);
        // Done before `fechar`, because the caller may destroy the editor there. After that call
        // nothing of `this` is used.
        _definirSalvando(false);
        if (_servicos.fechar) _servicos.fechar(resposta);
        co_return;
    } catch (...) {
        if (!vivo) co_return;
        _mostrarErro(mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
    // Reached only after a failure with the editor still alive: success and a destroyed editor
    // have both returned by now.
    _definirSalvando(false);
}

// Asks first, then deletes and closes. A failure leaves the editor open with the message in the
// form.
QCoro::Task<> EditorDoChatDoSite::_apagar() {
    if (_novo || _salvando) co_return;
    QPointer<EditorDoChatDoSite> vivo(this);
    const std::optional<QVariant> sim = co_await chat_do_site::_dialogoDoChatSite(
        this, u"chat-site-apagar-confirmacao"_s, idioma::t(u"Apagar este chat do site?"_s),
        idioma::t(u"O chat some do seu site e as conversas dele saem da caixa Mensagens deste e dos outros "
                  u"aparelhos. Respostas que os visitantes ainda não receberam são descartadas."_s),
        {{idioma::t(u"Cancelar"_s), false, false}, {idioma::t(u"Apagar"_s), true, true}});
    // A dialog closed without an answer gives no value and the cancel button gives false; both
    // stop here. The editor may also have gone away while the question was open.
    if (!vivo || !sim || !sim->toBool()) co_return;
    try {
        co_await ChatsDoSite::apagar(MensagensApi::capturarSessao(), textoDe(_chat, "id"));
        if (!vivo) co_return;
        // This marker lets the caller tell a deletion from a save, where it receives the saved
        // record instead.
        if (_servicos.fechar) _servicos.fechar(Json{{"apagado", true}});
    } catch (...) {
        if (vivo) _mostrarErro(mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

// The picker comes from the caller through `_servicos`; without one the button does nothing. The
// result waits in `_logoNovo` and is shown in the preview, but is sent only by `_salvar`.
QCoro::Task<> EditorDoChatDoSite::_escolherLogo() {
    if (!_servicos.escolherLogo) co_return;
    QPointer<EditorDoChatDoSite> vivo(this);
    const std::optional<QByteArray> escolhido = co_await _servicos.escolherLogo(this);
    if (!vivo || !escolhido) co_return;
    const QByteArray reduzido = co_await chat_do_site::reduzirLogo(*escolhido);
    if (!vivo) co_return;
    _logoNovo = reduzido;
    // A new pick overrides an earlier request to remove the logo.
    _tirarLogo = false;
    _atualizar();
}

// Asks the server for a key of the given kind and shows it in a dialog. `tipo` is taken by value
// because the coroutine goes on after its caller has returned.
QCoro::Task<> EditorDoChatDoSite::_credencial(QString tipo) {
    // The request address contains the chat's id, so an unsaved chat can have no key yet.
    if (!_id) {
        visual_mensagens::avisarMensagens(this, idioma::t(u"Salve o chat antes de gerar uma chave."_s));
        co_return;
    }
    QPointer<EditorDoChatDoSite> vivo(this);
    const std::optional<QVariant> sim = co_await chat_do_site::_dialogoDoChatSite(
        this, u"chat-site-chave-confirmacao"_s, idioma::t(u"Gerar ou substituir chave?"_s),
        idioma::t(
            u"A chave anterior deixa de funcionar. Guarde a nova somente no backend do seu site; nunca no "
            u"script público."_s),
        {{idioma::t(u"Cancelar"_s), false, false}, {idioma::t(u"Gerar chave"_s), true, true}});
    // The id is tested again because this part runs after a wait, and it is dereferenced right
    // below.
    if (!vivo || !sim || !sim->toBool() || !_id) co_return;
    // Declared outside the `try` so that the dialog can be awaited after it: an error while
    // showing the key is then not reported as a failed request.
    QString segredo;
    try {
        const Json resposta =
            co_await MensagensApi::pedir(MensagensApi::capturarSessao(), u"POST"_s,
                                         u"/site/"_s + MensagensApi::segmento(*_id) + u"/credenciais"_s,
                                         Json{{"tipo", tipo.toStdString()}});
        if (!vivo) co_return;
        segredo = textoDe(resposta, "segredo");
    } catch (...) {
        if (vivo)
            visual_mensagens::avisarMensagens(
                this, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
        co_return;
    }
    // The key lives only in this dialog: nothing keeps, logs or shows it again.
    co_await chat_do_site::_dialogoDoChatSite(
        this, u"chat-site-chave-exibida"_s, idioma::t(u"Chave exibida uma única vez"_s),
        idioma::t(u"Guarde no cofre do seu backend. Não envie por chat, logs ou URL."_s),
        {{idioma::t(u"Fechar"_s), true, true}}, segredo.isNull() ? u""_s : segredo);
    segredo.fill(u'\0');
}
