/*
 * Draws one team room as a screen: header, notices, message list, attachment strip, composer and,
 * where the width allows, a side panel with the room's data. The room's state lives in a SalaPage:
 * user actions call it, its mudou signal runs _redesenhar, and the redraw functions carry the
 * state into widgets that _montar built once. The composer, the menu and the data panel are made
 * elsewhere and come in through process-wide slots; the composer's has to be filled before a room
 * is built. Slow work runs in coroutines that guard the screen with a QPointer, because it may
 * close while they wait.
 */
#include "ui/equipe/sala_da_equipe_tela.h"

#include "core/base/assincrono.h"
#include "core/nucleo/trabalho.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/sala_page.h"
#include "mensagens/conversa/emojis_mensagens.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/entrada_desktop.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/puxar_para_atualizar.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/conversa_entre_pessoas.h"
#include "ui/conversa_entre_pessoas/tiques.h"
#include "ui/conversa_entre_pessoas/vistas_da_conversa.h"
#include "ui/equipe/balao_da_sala.h"
#include "ui/equipe/chat_compartilhado_ui.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/foto_da_pessoa.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One set of hooks shared by all rooms of the process, made on first use. It is read at the moment
// of use, so a set given later also reaches rooms already open.
SalaDaEquipeTela::Ganchos& ganchos() {
    static SalaDaEquipeTela::Ganchos g;
    return g;
}

// Labels are plain text so that a name or message holding markup is shown as typed. Pass false for
// quebra where the label must stay on one line, as in the header.
QLabel* rotulo(const QString& nome, QWidget* pai, bool quebra = true) {
    auto* l = new QLabel(pai);
    l->setObjectName(nome);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(quebra);
    return l;
}

// A missing key, a JSON null and a map that is not an object all give an empty text, so callers
// can read a room that has not arrived yet without testing it first.
QString textoDe(const Json& mapa, const char* chave) {
    const Json* v = mapa.is_object() ? json::campo(mapa, chave) : nullptr;
    return v && !v->is_null() ? json::formaDeTexto(*v) : QString();
}

// One queued attachment told from another without reading its 5 MB of Base64 as text: its
// name, the length of its Base64 and the Base64's two ends.
QString chaveDaMiniatura(const Json& anexo) {
    const Json* b = json::campo(anexo, "base64");
    // Stands in when there is no Base64. Being a const lvalue of the same type as the other
    // branch, it lets the reference below bind without copying the string.
    const std::string vazio;
    const std::string& base64 = b && b->is_string() ? b->get_ref<const std::string&>() : vazio;
    // The cap keeps both ends inside the string. With 1000 characters the ends are 0 to 47 and 952
    // to 999; with 10 characters both ends are the whole text.
    const size_t ponta = std::min<size_t>(base64.size(), 48);
    return textoDe(anexo, "nome") + u'|' + QString::number(qint64(base64.size())) + u'|' +
           QString::fromLatin1(base64.data(), qsizetype(ponta)) +
           QString::fromLatin1(base64.data() + base64.size() - ponta, qsizetype(ponta));
}

// The 28 px square a queued picture shows, decoded at 112 px wide (never at full size); null
// when the bytes do not draw. Runs off the interface thread.
QImage miniaturaDoAnexo(const std::string& base64) {
    // fromRawData wraps the caller's characters without copying them, and fromBase64 then makes a
    // buffer of its own, so the big text exists once while it is decoded.
    QByteArray bytes =
        QByteArray::fromBase64(QByteArray::fromRawData(base64.data(), qsizetype(base64.size())));
    QBuffer buffer(&bytes);
    QImageReader leitor(&buffer);
    // The size is asked for before the picture is read, so the reader can be told to scale while
    // decoding. A picture of 4000 x 3000 is read at 112 x 84; one of 5000 x 20 would round to
    // height 0, hence the minimum of 1. When the size is unknown the picture is read unscaled.
    const QSize original = leitor.size();
    if (original.isValid() && original.width() > 0)
        leitor.setScaledSize(QSize(112, std::max(1, original.height() * 112 / original.width())));
    QImage imagem;
    if (!leitor.read(&imagem) || imagem.isNull()) return {};
    // Expanding makes the shorter side 28 and lets the longer one overflow: 112 x 84 becomes 37 x
    // 28, and the copy then keeps the leftmost 28 columns. A tall picture keeps its top.
    return imagem.scaled(28, 28, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 28, 28);
}

// One line that takes the width its layout gives and is cut there with an ellipsis.
class LinhaCortada : public QLabel {
public:
    using QLabel::QLabel;
    // Three forms of the text are kept: one with line breaks turned into spaces for the single
    // line, the untouched one in the textoInteiro property, which the pinned message's click
    // reads, and an escaped one for the tooltip, since tooltips render text that looks like
    // markup.
    void definir(const QString& texto) {
        _inteiro = QString(texto).replace(u'\n', u' ');
        setProperty("textoInteiro", texto);
        setToolTip(_inteiro.toHtmlEscaped());
        _cortar();
    }

protected:
    // The cut depends on the width, so it is made again from the whole text at each resize;
    // widening the label brings back words that a narrower one had lost.
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        _cortar();
    }

private:
    void _cortar() { setText(fontMetrics().elidedText(_inteiro, Qt::ElideRight, std::max(0, width()))); }
    // The text before cutting. QLabel's own text() holds the shortened version and cannot be used
    // to cut again.
    QString _inteiro;
};

// The horizontal policy ignores the size hint and the minimum is 0, so a long title neither widens
// the window nor pushes its neighbours away; the layout decides the width and the label cuts
// itself to it.
LinhaCortada* linhaCortada(const QString& nome, QWidget* pai) {
    auto* l = new LinhaCortada(pai);
    l->setObjectName(nome);
    l->setTextFormat(Qt::PlainText);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setMinimumWidth(0);
    return l;
}

// The label must have been made by linhaCortada: the cast is not checked at run time, and a label
// from rotulo would be undefined behaviour here.
void umaLinha(QLabel* l, const QString& texto) {
    static_cast<LinhaCortada*>(l)->definir(texto);
}

} // namespace

namespace {
// The pointer is taken by value so that it lives in the coroutine's own frame. It is tested before
// the call, and nothing here touches the page once the wait is over.
QCoro::Task<> lerASalaDeNovo(QPointer<SalaPage> estado) {
    if (!estado) co_return;
    auto lendo = estado->_recarregarSala();
    co_await std::move(lendo);
}

// The two makers that the composer's side hands in. They are kept together because definirFabrica
// replaces both in one step.
struct FabricaDoCompositor {
    CompositorDaSala::Fabrica fabrica;
    CompositorDaSala::PainelDeEmoji painel;
};
FabricaDoCompositor& fabricaDoCompositor() {
    static FabricaDoCompositor f;
    return f;
}
} // namespace

// Has to run before the first room is built: _montar uses the composer right after making it and
// has no path for a room without one.
void CompositorDaSala::definirFabrica(Fabrica fabrica, PainelDeEmoji painel) {
    fabricaDoCompositor() = {std::move(fabrica), std::move(painel)};
}

// Gives null while no factory has been set.
CompositorDaSala* CompositorDaSala::fazer(QWidget* pai) {
    return fabricaDoCompositor().fabrica ? fabricaDoCompositor().fabrica(pai) : nullptr;
}

// Gives null while no panel maker has been set. The chosen emoji comes back through aoEscolher,
// not through the returned widget.
QWidget* CompositorDaSala::painelDeEmoji(QString idioma, std::function<void(QString)> aoEscolher) {
    return fabricaDoCompositor().painel
               ? fabricaDoCompositor().painel(std::move(idioma), std::move(aoEscolher))
               : nullptr;
}

// Replaces the whole set, so a hook left empty switches its feature off: without menuDaConversa
// the options button does nothing, and without painelDeDados neither the side panel nor the sheet
// appears.
void SalaDaEquipeTela::definirGanchos(Ganchos g) {
    ganchos() = std::move(g);
}

// The plain form of the room: default services, and not embedded, so it shows a back button and
// closes itself through the navigator or its window.
SalaDaEquipeTela::SalaDaEquipeTela(const QString& salaId, const QString& equipeId, CaixaDaEquipe& caixa,
                                   QWidget* pai)
    : SalaDaEquipeTela(salaId, equipeId, caixa, SalaPage::Servicos{}, false, pai) {}

SalaDaEquipeTela::SalaDaEquipeTela(const QString& salaId, const QString& equipeId, CaixaDaEquipe& caixa,
                                   SalaPage::Servicos servicos, bool embutida, QWidget* pai)
    : QWidget(pai), _embutida(embutida) {
    // The caller's own check wins; the default is filled in before servicos is moved into the
    // page, after which it could no longer be changed here.
    if (!servicos.emojiValido)
        servicos.emojiValido = [](const QString& e) {
            return emojis_mensagens::emojiDeReacaoMensagensValido(e);
        };
    // The page has to exist before _montar, which reads the room's id for object names and passes
    // the page to the pull-to-refresh helper. The hooks below are set after _montar because two of
    // them use the composer it creates.
    _estado = std::make_unique<SalaPage>(salaId, equipeId, caixa, std::move(servicos));
    setObjectName(u"sala-da-equipe"_s);
    setAcceptDrops(true);
    _montar();

    // These hooks capture the screen directly, without a guard, because the screen owns the page
    // and closes it in its destructor.
    _estado->aoVirarChatDeIa = [this](const QString& sala) {
        assincrono::soltar(chat_compartilhado_ui::abrirChatCompartilhado(this, sala),
                           u"[equipe] sala de IA: "_s);
    };
    _estado->aoMostrarDados = [this] { mostrarDados(); };
    _estado->aoAvisar = [this](const QString& t) { _avisar(t); };
    // The page has no access to the widgets: it reads the typed text and empties the field through
    // these two functions.
    _estado->textoDoCompositor = [this] { return _compositor->campo()->toPlainText(); };
    _estado->aoEsvaziarCompositor = [this] { _compositor->campo()->clear(); };
    connect(_estado.get(), &SalaPage::mudou, this, &SalaDaEquipeTela::_redesenhar);
    // A credential already in the cache is used for the first drawing, which comes before abrir so
    // that the screen shows its loading state at once. The request further down is made only when
    // the cache had none.
    _credencial = EquipeApi::credencialEmCache();
    _redesenhar();
    _estado->abrir();
    if (!_credencial) assincrono::soltar(_buscarCredencial(), u"[equipe] sala, credencial: "_s);
    assincrono::soltar(carregarMembros(), u"[equipe] sala, membros: "_s);
}

QPlainTextEdit* SalaDaEquipeTela::entrada() const {
    return _compositor->campo();
}

// Closes the page while the composer and the other child widgets still exist: QWidget deletes its
// children in its own destructor, after this body, and the page's hooks read the composer.
SalaDaEquipeTela::~SalaDaEquipeTela() {
    _estado->fechar();
}

// An empty text means there is nothing to tell, and no notice is shown.
void SalaDaEquipeTela::_avisar(const QString& texto) {
    if (!texto.isEmpty()) equipe_page::avisarEquipe(this, texto);
}

// The answer is used only if the screen still exists, a credential came and the view is still
// current. The redraw then reaches the bubbles, because their signature includes whether there is
// a credential.
QCoro::Task<> SalaDaEquipeTela::_buscarCredencial() {
    QPointer<SalaDaEquipeTela> eu(this);
    const std::optional<EquipeApi::Credencial> c = co_await EquipeApi::credencial();
    if (!eu || !c || !eu->_estado->_vistaAtual()) co_return;
    eu->_credencial = c;
    eu->_redesenhar();
}

// Does nothing for a room without a team. An answer that arrives after the screen closed, or after
// its view stopped being current, is dropped.
QCoro::Task<> SalaDaEquipeTela::carregarMembros() {
    if (_estado->equipeId().isEmpty()) co_return;
    QPointer<SalaDaEquipeTela> eu(this);
    try {
        QList<Json> membros = co_await equipe_page::membrosDaEquipe(_estado->equipeId());
        if (eu && eu->_estado->_vistaAtual()) eu->_estado->definirMembrosDaEquipe(std::move(membros));
    } catch (const std::exception&) {
        // Names and mentions then come from the room alone.
    }
}

// ---- Building

void SalaDaEquipeTela::_montar() {
    // The lasting widgets are made here once, shown or not; the redraw functions later set their
    // texts and visibility. The photo, the attachment chips and the side panel are the pieces
    // swapped for new widgets afterwards.
    const tema::Cores& c = tema::atual().cores();
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    // Header
    _topo = new QWidget(this);
    _topo->setObjectName(u"equipe-sala-topo"_s);
    _linhaDoTopo = new QHBoxLayout(_topo);
    _linhaDoTopo->setContentsMargins(12, 8, 8, 8);
    _linhaDoTopo->setSpacing(8);
    // An embedded room has no back button: its host is told through aoFechar when the room closes.
    if (!_embutida) _linhaDoTopo->addWidget(Navegador::botaoVoltar(this, u"equipe-sala-voltar"_s));
    _perfil = new QPushButton(_topo);
    _perfil->setObjectName(u"equipe-sala-perfil"_s);
    _perfil->setFlat(true);
    _perfil->setCursor(Qt::PointingHandCursor);
    _perfil->setMinimumHeight(48);
    _perfil->setStyleSheet(u"QPushButton { text-align: left; border: none; padding: 0; }"_s);
    auto* linhaDoPerfil = new QHBoxLayout(_perfil);
    linhaDoPerfil->setContentsMargins(0, 0, 0, 0);
    linhaDoPerfil->setSpacing(10);
    // An empty placeholder of the photo's size. _redesenharTopo replaces it in this layout, so it
    // has to be added here even though it draws nothing.
    _foto = new QWidget(_perfil);
    _foto->setFixedSize(36, 36);
    // The photo and both texts lie on top of the button. Letting the mouse through them makes a
    // click anywhere in the area reach _perfil.
    _foto->setAttribute(Qt::WA_TransparentForMouseEvents);
    linhaDoPerfil->addWidget(_foto);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    _titulo = linhaCortada(u"sala-titulo"_s, _perfil);
    _titulo->setFont(tema::atual().fonte(tema::Papel::tituloDeLista));
    _titulo->setAttribute(Qt::WA_TransparentForMouseEvents);
    _subtitulo = linhaCortada(u"equipe-sala-subtitulo"_s, _perfil);
    _subtitulo->setFont(tema::atual().fonte(tema::Papel::subtituloDeLista));
    _subtitulo->setAttribute(Qt::WA_TransparentForMouseEvents);
    textos->addWidget(_titulo);
    textos->addWidget(_subtitulo);
    linhaDoPerfil->addLayout(textos, 1);
    _linhaDoTopo->addWidget(_perfil, 1);
    connect(_perfil, &QPushButton::clicked, this, &SalaDaEquipeTela::abrirPerfil);

    _membros = componentes::botaoDeIcone(u"grupos"_s, idioma::t(u"Membros"_s), _topo);
    _membros->setObjectName(u"equipe-canal-membros"_s);
    _linhaDoTopo->addWidget(_membros);
    connect(_membros, &QToolButton::clicked, this,
            [this] { assincrono::soltar(mostrarMembros(), u"[equipe] sala, membros: "_s); });
    _pilula = rotulo(u"equipe-sala-tipo"_s, _topo, false);
    _pilula->setFont(tema::atual().fonte(tema::Papel::legenda));
    _pilula->setContentsMargins(10, 2, 10, 2);
    // The height goes with the 11 px border radius in _estilizar: half of 22 gives fully rounded
    // ends, so change the two together.
    _pilula->setFixedHeight(22);
    _linhaDoTopo->addWidget(_pilula, 0, Qt::AlignVCenter);
    _linhaDoTopo->addSpacing(4);
    _maisOpcoes = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Mais opções"_s), _topo);
    _maisOpcoes->setObjectName(u"equipe-sala-acoes"_s);
    _linhaDoTopo->addWidget(_maisOpcoes);
    connect(_maisOpcoes, &QToolButton::clicked, this, [this] {
        if (!ganchos().menuDaConversa) return;
        // The menu opens under the button's left corner, given in screen coordinates because it is
        // not laid out inside this widget.
        const QPoint onde = _maisOpcoes->mapToGlobal(_maisOpcoes->rect().bottomLeft());
        QPointer<SalaDaEquipeTela> eu(this);
        // The three callbacks are, in order: show the room's data, read the room again, and leave
        // the room. They hold the guarded pointer because the menu may still be there when the
        // screen is gone.
        ganchos().menuDaConversa(
            this, onde, _estado->sala(),
            [eu] {
                if (eu) eu->mostrarDados();
            },
            [eu] {
                if (eu) assincrono::soltar(eu->_estado->_recarregarSala(), u"[equipe] sala: "_s);
            },
            [eu] {
                if (eu) eu->fechar();
            });
    });
    raiz->addWidget(_topo);
    raiz->addWidget(componentes::divisor(this));

    // Body: the column, and beside it the data panel when there is room.
    _corpo = new QWidget(this);
    _linhaDoCorpo = new QHBoxLayout(_corpo);
    _linhaDoCorpo->setContentsMargins(0, 0, 0, 0);
    _linhaDoCorpo->setSpacing(0);
    _coluna = new QWidget(_corpo);
    auto* coluna = new QVBoxLayout(_coluna);
    coluna->setContentsMargins(12, 8, 12, 10);
    coluna->setSpacing(6);

    _erro = rotulo(u"equipe-sala-erro"_s, _coluna);
    coluna->addWidget(_erro);

    _pausada = new QWidget(_coluna);
    _pausada->setObjectName(u"equipe-fila-pausada"_s);
    _pausada->setAttribute(Qt::WA_StyledBackground);
    auto* linhaPausada = new QHBoxLayout(_pausada);
    linhaPausada->setContentsMargins(12, 8, 8, 8);
    _textoPausada = rotulo(u"equipe-fila-pausada-texto"_s, _pausada);
    linhaPausada->addWidget(_textoPausada, 1);
    _usarNuvem = componentes::botao(idioma::t(u"Usar a nuvem"_s), "preenchido", _pausada);
    _usarNuvem->setObjectName(u"equipe-usar-nuvem"_s);
    linhaPausada->addWidget(_usarNuvem);
    connect(_usarNuvem, &QPushButton::clicked, this, [this] {
        // Choosing the cloud and resuming the queue travel in one request, so the queue is not
        // resumed with the old setting in between.
        assincrono::soltar(_estado->configurar(Json{{"onde", "nuvem"}, {"retomar", true}}),
                           u"[equipe] sala, nuvem: "_s);
    });
    coluna->addWidget(_pausada);

    _fixada = new QPushButton(_coluna);
    _fixada->setObjectName(u"equipe-sala-fixada"_s);
    _fixada->setFlat(true);
    _fixada->setCursor(Qt::PointingHandCursor);
    _fixada->setMinimumHeight(42);
    auto* linhaFixada = new QHBoxLayout(_fixada);
    linhaFixada->setContentsMargins(10, 4, 10, 4);
    QLabel* pino = componentes::iconeFixo(u"fixar"_s, c.primaria, 18);
    pino->setAttribute(Qt::WA_TransparentForMouseEvents);
    linhaFixada->addWidget(pino);
    auto* textosFixada = new QVBoxLayout;
    textosFixada->setSpacing(0);
    QLabel* rotuloFixada = rotulo(u"equipe-sala-fixada-rotulo"_s, _fixada, false);
    rotuloFixada->setText(idioma::t(u"Mensagem fixada"_s));
    rotuloFixada->setFont(tema::atual().fonte(tema::Papel::legenda));
    rotuloFixada->setAttribute(Qt::WA_TransparentForMouseEvents);
    _textoFixada = linhaCortada(u"equipe-sala-fixada-texto"_s, _fixada);
    _textoFixada->setAttribute(Qt::WA_TransparentForMouseEvents);
    textosFixada->addWidget(rotuloFixada);
    textosFixada->addWidget(_textoFixada);
    linhaFixada->addLayout(textosFixada, 1);
    // The text is read from the property at the moment of the click, so the dialog gets the
    // message pinned now, uncut and with its line breaks, not the shortened line on the button.
    connect(_fixada, &QPushButton::clicked, this,
            [this] { _mostrarFixada(_textoFixada->property("textoInteiro").toString()); });
    coluna->addWidget(_fixada);

    _carregando = rotulo(u"equipe-sala-carregando"_s, _coluna);
    _carregando->setText(idioma::t(u"Carregando…"_s));
    _carregando->setAlignment(Qt::AlignCenter);
    // This label and the conversation both take all the spare height; _redesenharConversa shows
    // one or the other, depending on whether the room is loaded.
    coluna->addWidget(_carregando, 1);
    _conversa = new ConversaEntrePessoas(_coluna);
    _conversa->setObjectName(u"sala-linha-"_s + _estado->salaId());
    coluna->addWidget(_conversa, 1);
    // A pull down at the top of the history reads the room again at once.
    new PuxarParaAtualizar(_conversa->area(),
                           [estado = QPointer<SalaPage>(_estado.get())] { return lerASalaDeNovo(estado); });

    _resposta = new QWidget(_coluna);
    _resposta->setObjectName(u"equipe-sala-resposta"_s);
    _resposta->setAttribute(Qt::WA_StyledBackground);
    auto* linhaResposta = new QHBoxLayout(_resposta);
    linhaResposta->setContentsMargins(10, 4, 4, 4);
    linhaResposta->addWidget(componentes::iconeFixo(u"desfazer"_s, c.primaria, 16));
    _textoResposta = linhaCortada(u"equipe-sala-resposta-texto"_s, _resposta);
    linhaResposta->addWidget(_textoResposta, 1);
    QToolButton* fecharResposta = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s), _resposta);
    fecharResposta->setObjectName(u"equipe-sala-resposta-fechar"_s);
    // An empty value takes the quoted message away; _redesenharFaixas hides this strip when the
    // page has none.
    connect(fecharResposta, &QToolButton::clicked, this, [this] { _estado->responderA(std::nullopt); });
    linhaResposta->addWidget(fecharResposta);
    coluna->addWidget(_resposta);

    _faixaDeAnexos = new QWidget(_coluna);
    _faixaDeAnexos->setObjectName(u"equipe-sala-anexos"_s);
    _faixaDeAnexos->setFixedHeight(40);
    _chips = new QHBoxLayout(_faixaDeAnexos);
    _chips->setContentsMargins(0, 0, 0, 0);
    _chips->setSpacing(6);
    coluna->addWidget(_faixaDeAnexos);

    _sugestoes = new QListWidget(_coluna);
    _sugestoes->setObjectName(u"equipe-sugestoes-mencao"_s);
    _sugestoes->setMaximumHeight(144);
    connect(_sugestoes, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        QPlainTextEdit* campo = _compositor->campo();
        // Text and caret position joined by a control character, in the same form that
        // _redesenharSugestoes stores. If one side changes its format, the comparison fails and
        // clicks on suggestions stop working.
        const QString valor =
            campo->toPlainText() + u'\x1f' + QString::number(campo->textCursor().position());
        // A list built for another text does nothing.
        if (valor != _valorDasSugestoes) return;
        const int inicio = item->data(Qt::UserRole + 1).toInt();
        // Everything needed is copied out of the item first. Editing the field moves the caret,
        // which runs _redesenharSugestoes, and its clear() deletes the item.
        const CandidatoDeMencao cand{item->data(Qt::UserRole).toString(),
                                     item->data(Qt::UserRole + 2).toString()};
        QTextCursor cursor = campo->textCursor();
        const int fim = cursor.position();
        // Selects from the start stored with the suggestion up to the caret, so that the insertion
        // replaces what was typed. In "oi @an" with start 3 and caret 6, choosing a person whose
        // first name is Ana leaves "oi @Ana " with the caret after the space.
        cursor.setPosition(inicio);
        cursor.setPosition(fim, QTextCursor::KeepAnchor);
        cursor.insertText(u'@' + sala_page::primeiroNome(cand.nome) + u' ');
        campo->setTextCursor(cursor);
        // The page is given the person as well as the text, because the text carries just the
        // first name and could not tell two people called Ana apart.
        _estado->mencionar(cand);
        _estado->digitou(campo->toPlainText());
        campo->setFocus();
    });
    coluna->addWidget(_sugestoes);

    _compositor = CompositorDaSala::fazer(_coluna);
    Q_ASSERT_X(_compositor, "SalaDaEquipeTela", "the composer is handed in at start-up");
    // Files or an image pasted (or dropped on the composer) join the attachments waiting to
    // go; a paste that ends after the room or the account changed is dropped.
    _entrada = new EntradaDesktop(_compositor->campo(), _compositor, _coluna);
    _entrada->setObjectName(u"equipe-entrada"_s);
    // The callbacks below are stored in another object, so they test this pointer instead of
    // capturing the screen itself.
    QPointer<SalaDaEquipeTela> dona(this);
    _entrada->aoReceberArquivos = [dona](QList<ArquivoEscolhido> escolhidos) -> QCoro::Task<> {
        // Files are refused while audio is being recorded, the same condition that disables the
        // attachment entries in _redesenharCompositor.
        if (!dona || !dona->_estado->_vistaAtual() || dona->_estado->gravando()) co_return;
        QList<ArquivoParaAnexar> arquivos;
        // A file with a path is passed on by path alone, to be read later; one without a path has
        // nothing but its bytes, so these go along.
        for (const ArquivoEscolhido& a : escolhidos)
            arquivos << (a.caminho.isEmpty() ? ArquivoParaAnexar{QString(), a.bytes}
                                             : ArquivoParaAnexar{a.caminho, std::nullopt});
        co_await dona->_estado->receberArquivos(std::move(arquivos));
    };
    // Account and room in one text, such as "7|sala3", or empty once the view is no longer
    // current. A change of either gives another value, which is how a paste begun earlier is told
    // apart.
    _entrada->identidade = [dona]() -> QString {
        if (!dona || !dona->_estado->_vistaAtual()) return QString();
        return dona->_estado->conta() + u'|' + dona->_estado->salaId();
    };
    _entrada->aoAvisar = [dona](const QString& texto) {
        if (dona) dona->_avisar(texto);
    };
    coluna->addWidget(_entrada);
    // Typing moves the caret too, so this one signal covers both edits and plain caret moves.
    connect(_compositor->campo(), &QPlainTextEdit::cursorPositionChanged, this,
            &SalaDaEquipeTela::_redesenharSugestoes);

    _linhaDoCorpo->addWidget(_coluna, 1);
    _divisor = new QWidget(_corpo);
    _divisor->setObjectName(u"equipe-sala-divisor"_s);
    _divisor->setFixedWidth(1);
    _divisor->setAttribute(Qt::WA_StyledBackground);
    _linhaDoCorpo->addWidget(_divisor);

    // Takes the place of the column when access is lost: both sit in the body with the same
    // stretch, and _redesenharFaixas shows exactly one of them.
    _semAcesso = new QWidget(_corpo);
    _semAcesso->setObjectName(u"equipe-sala-sem-acesso-vista"_s);
    auto* vazio = new QVBoxLayout(_semAcesso);
    vazio->addStretch();
    QLabel* cadeado = componentes::iconeFixo(u"cadeado"_s, c.naSuperficieVariante, 56);
    vazio->addWidget(cadeado, 0, Qt::AlignHCenter);
    QLabel* titulo = rotulo(u"equipe-sala-sem-acesso"_s, _semAcesso);
    titulo->setText(idioma::t(u"Você não está mais nesta conversa."_s));
    titulo->setFont(tema::atual().fonte(tema::Papel::tituloDeDialogo));
    titulo->setAlignment(Qt::AlignCenter);
    vazio->addWidget(titulo);
    QLabel* porque = rotulo(u"equipe-sala-sem-acesso-motivo"_s, _semAcesso);
    porque->setText(idioma::t(u"Ela foi excluída, saiu da equipe ou você foi tirado dela."_s));
    porque->setAlignment(Qt::AlignCenter);
    vazio->addWidget(porque);
    QPushButton* fechar = componentes::botao(idioma::t(u"Fechar"_s), "preenchido", _semAcesso);
    fechar->setObjectName(u"equipe-sala-fechar"_s);
    connect(fechar, &QPushButton::clicked, this, &SalaDaEquipeTela::fechar);
    vazio->addSpacing(8);
    vazio->addWidget(fechar, 0, Qt::AlignHCenter);
    vazio->addStretch();
    _linhaDoCorpo->addWidget(_semAcesso, 1);
    raiz->addWidget(_corpo, 1);
    _estilizar();
}

// The rules find their widgets by object name and, for the attachment chips, by the chipDaSala
// property. Renaming a widget in _montar without changing it here leaves that widget without its
// colours.
void SalaDaEquipeTela::_estilizar() {
    const tema::Cores& c = tema::atual().cores();
    // A theme may leave this colour unset; the plain surface colour then serves for the pinned
    // message, the reply strip, the suggestions and the chips.
    const QColor alta = c.containerMaisAlto.isValid() ? c.containerMaisAlto : c.superficie;
    // One sheet for the screen: every colour follows the theme when it changes.
    setStyleSheet(uR"(QLabel#equipe-sala-tipo { border-radius: 11px; background: %1; color: %2; }
QLabel#equipe-sala-erro { color: %3; }
QWidget#equipe-fila-pausada { background: %4; border-radius: 10px; }
QWidget#equipe-fila-pausada QLabel { color: %5; }
QPushButton#equipe-sala-fixada { text-align: left; border-radius: 8px; background: %6; }
QWidget#equipe-sala-resposta { background: %6; border-radius: 8px; }
QListWidget#equipe-sugestoes-mencao { background: %6; border-radius: 8px; color: %7; }
QWidget[chipDaSala="true"] { background: %6; border-radius: 16px; }
QWidget[chipDaSala="true"] QLabel, QPushButton#equipe-sala-fixada QLabel, QWidget#equipe-sala-resposta QLabel { color: %7; }
QWidget#equipe-sala-divisor { background: %8; })"_s.arg(
        c.containerSecundario.name(), c.naContainerSecundario.name(), c.erro.name(),
        c.containerPrimario.name(), c.naContainerPrimario.name(), alta.name(), c.naSuperficie.name(),
        c.divisor.name()));
}

void SalaDaEquipeTela::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::PaletteChange || evento->type() == QEvent::StyleChange) {
        // After the theme's pass over every widget: rebuilding the photo inside it would
        // delete a widget the pass still visits.
        if (_estilizando) return;
        // Stays set until the queued call has finished. _estilizar sets a style sheet, which
        // itself raises StyleChange; without the flag each restyling would queue the next one
        // without end. It also folds the many events of one theme change into a single pass.
        _estilizando = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                _estilizar();
                // The icon's colour is not part of the photo's signature, so the signature is
                // cleared to force a new photo in the new theme's colour.
                _assinaturaDaFoto.clear();
                _redesenharTopo();
                _estilizando = false;
            },
            Qt::QueuedConnection);
    }
}

// ---- Redrawing

void SalaDaEquipeTela::_redesenhar() {
    // Runs at each mudou of the page, whatever changed. That is affordable because the photo, the
    // chips, the suggestions and the side panel first compare with what they last drew and leave
    // their widgets alone when it is the same.
    _redesenharTopo();
    _redesenharFaixas();
    _redesenharCompositor();
    _redesenharSugestoes();
    _redesenharConversa();
    _posicionarPainel();
}

void SalaDaEquipeTela::_redesenharTopo() {
    const SalaPage& s = *_estado;
    const Json& sala = s.sala();
    // Until the first answer the room is an empty object: the profile button is then disabled and
    // the pill and the menu stay hidden.
    const bool temSala = sala.is_object() && !sala.empty();
    const QString nome = textoDe(sala, "nome");
    // A channel's name goes through nomeSemPrefixoDoCanal before the mark is added, so that a name
    // stored with the mark does not show it twice.
    umaLinha(_titulo, s.ehCanal() ? u"# "_s + comeco_do_canal::nomeSemPrefixoDoCanal(nome) : nome);
    _perfil->setEnabled(temSala);

    const Json* contato = json::campo(sala, "contato");
    const bool temContato = contato && contato->is_object() && !textoDe(*contato, "id").isEmpty();
    // Only a JSON true counts: a missing field, the number 1 or the text "true" leaves the person
    // offline.
    const bool online = contato && contato->is_object() && contato->value("online", Json(false)) == true;
    FotoDaPessoa::Dados d;
    d.nome = nome;
    d.foto = textoDe(sala, "foto");
    // In a conversation with a known contact the photo belongs to that person's id; otherwise it
    // goes by the id of the room.
    d.id = temContato ? textoDe(*contato, "id") : textoDe(sala, "id");
    d.tamanho = 36;
    d.online = online;
    const tema::Cores& c = tema::atual().cores();
    if (!s.ehDireta())
        d.icone = recursos::iconeDaInterface(s.ehCanal() ? u"conversa"_s : u"grupos"_s, c.naPrimaria);
    // What the photo is drawn from, as one text. Ana with no picture, id 42, online, in a direct
    // conversation gives "Ana||42|1|10". This function also runs at each resize, and the
    // comparison spares a new photo each time. A new input of the photo has to be added here, or
    // its changes will not show.
    const QString assinatura = d.nome + u'|' + d.foto + u'|' + d.id + u'|' + QString::number(online) + u'|' +
                               QString::number(s.ehDireta()) + QString::number(s.ehCanal());
    if (assinatura != _assinaturaDaFoto) {
        _assinaturaDaFoto = assinatura;
        auto* nova = new FotoDaPessoa(std::move(d), _perfil);
        nova->setFixedSize(36, 36);
        nova->setAttribute(Qt::WA_TransparentForMouseEvents);
        // replaceWidget hands back the old layout item, which then belongs to the caller, but not
        // the widget it held; that is why there are two deletes.
        delete _perfil->layout()->replaceWidget(_foto, nova);
        delete _foto;
        _foto = nova;
    }

    const QString quem = s.quemEsta([](qint64 seg) { return tiques::textoDoVistoPorUltimo(seg); });
    const QString info = s.ehCanal() ? s.infoDoCanal() : QString();
    // What people are doing comes first; the channel's own information fills the line when there
    // is nothing to tell about them.
    const QString segunda = quem.isEmpty() ? info : quem;
    umaLinha(_subtitulo, segunda);
    _subtitulo->setVisible(!segunda.isEmpty());
    // Typing is recognised by looking for the translated word inside the finished line, where a
    // name may stand before it. The page has to build that line from the same translated text for
    // the colour to apply.
    const bool digitando = quem.contains(idioma::t(u"digitando…"_s));
    _subtitulo->setStyleSheet(digitando ? u"color: %1;"_s.arg(c.primaria.name()) : QString());

    _membros->setVisible(s.ehCanal() && !s.semAcesso());
    // A direct conversation is settled first, so a pessoal flag on it does not turn it into a
    // group. Other rooms count as a group by their type or by that flag.
    const bool grupo =
        s.ehDireta() ? false
                     : (textoDe(sala, "tipo") == u"grupo" || sala.value("pessoal", Json(false)) == true);
    _pilula->setText(grupo ? idioma::t(u"Grupo"_s) : idioma::t(u"Equipe"_s));
    _pilula->setVisible(temSala);
    _maisOpcoes->setVisible(temSala && !s.semAcesso());
}

void SalaDaEquipeTela::_redesenharFaixas() {
    const SalaPage& s = *_estado;
    const bool semAcesso = s.semAcesso();
    _coluna->setVisible(!semAcesso);
    _semAcesso->setVisible(semAcesso);
    // The error line is for a room that has not loaded yet; once there are messages to show, an
    // error no longer takes space above them.
    _erro->setVisible(!s.carregada() && s.erro().has_value());
    if (s.erro()) _erro->setText(*s.erro());

    // The field holds the sentence to show, not a flag: an empty one hides the strip.
    const QString pausada = textoDe(s.sala(), "pausada");
    _pausada->setVisible(!pausada.isEmpty());
    _textoPausada->setText(pausada);
    _usarNuvem->setVisible(s.sala().is_object() && s.sala().value("pode_configurar", Json(false)) == true);

    const QList<MensagemDaSala> fixadas = s.fixadas();
    _fixada->setVisible(!fixadas.isEmpty());
    // With several pinned messages the strip shows the last of the list.
    if (!fixadas.isEmpty()) umaLinha(_textoFixada, fixadas.last().texto());

    _resposta->setVisible(s.respondeA().has_value());
    // value() gives a default message when the quoted one is no longer in the map, so the lookup
    // needs no test of its own.
    if (s.respondeA()) umaLinha(_textoResposta, s.mensagens().value(*s.respondeA()).texto());

    const QList<Json>& fila = s.anexosNaFila();
    _faixaDeAnexos->setVisible(!fila.isEmpty());
    // Describes the strip: the key of each queued file and whether its thumbnail has been decoded.
    // The flag going from 0 to 1 is what makes the strip draw itself again when a decode ends.
    QString assinatura;
    QStringList chaves;
    for (const Json& a : fila) {
        chaves << chaveDaMiniatura(a);
        assinatura += chaves.last() + u'|' + QString::number(_miniaturas.contains(chaves.last())) + u';';
    }
    // Thumbnails of attachments no longer queued are let go.
    for (auto it = _miniaturas.begin(); it != _miniaturas.end();)
        it = chaves.contains(it.key()) ? std::next(it) : _miniaturas.erase(it);
    // Leaving here keeps the present chips through redraws caused by something else, such as a new
    // message arriving in the room.
    if (assinatura == _assinaturaDosChips) return;
    _assinaturaDosChips = assinatura;
    // takeAt gives up the layout item, so both it and its widget are deleted here. The stretch at
    // the end has no widget, and deleting null does nothing.
    while (QLayoutItem* item = _chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const tema::Cores& c = tema::atual().cores();
    // Asked for once the strip is whole: a decode that ends at once draws the strip again right
    // inside the request, which must not happen halfway through this one.
    QList<qsizetype> aDecodificar;
    for (qsizetype i = 0; i < fila.size(); ++i) {
        const Json& a = fila[i];
        auto* chip = new QWidget(_faixaDeAnexos);
        chip->setObjectName(u"equipe-anexo-chip-"_s + QString::number(i));
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setProperty("chipDaSala", true);
        auto* linha = new QHBoxLayout(chip);
        linha->setContentsMargins(6, 2, 2, 2);
        linha->setSpacing(6);
        QLabel* avatar = nullptr;
        // The map tells three cases apart: no entry means not decoded yet, a null image means the
        // bytes could not be drawn, and any other image is the thumbnail.
        const auto miniatura = _miniaturas.constFind(chaves.at(i));
        if (textoDe(a, "tipo").startsWith(u"image/") && miniatura == _miniaturas.cend()) {
            // The picture's icon until its thumbnail is decoded.
            aDecodificar << i;
            avatar = componentes::iconeFixo(u"imagem"_s, c.naSuperficieVariante, 20);
            avatar->setObjectName(u"equipe-anexo-icone-imagem"_s);
        } else if (textoDe(a, "tipo").startsWith(u"image/")) {
            if (!miniatura->isNull()) {
                avatar = new QLabel(chip);
                avatar->setObjectName(u"equipe-anexo-miniatura"_s);
                avatar->setFixedSize(28, 28);
                avatar->setPixmap(QPixmap::fromImage(*miniatura));
            } else {
                avatar = componentes::iconeFixo(u"imagem"_s, c.naSuperficieVariante, 20);
                avatar->setObjectName(u"equipe-anexo-icone-imagem"_s);
            }
        } else {
            avatar = componentes::iconeFixo(u"arquivo"_s, c.naSuperficieVariante, 20);
            avatar->setObjectName(u"equipe-anexo-icone-arquivo"_s);
        }
        linha->addWidget(avatar);
        QLabel* nome = rotulo(u"equipe-anexo-nome"_s, chip, false);
        // Cut in the middle, so that a long file name keeps its beginning and its extension.
        nome->setText(chip->fontMetrics().elidedText(textoDe(a, "nome"), Qt::ElideMiddle, 160));
        linha->addWidget(nome);
        QToolButton* tirar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Remover"_s), chip);
        tirar->setObjectName(u"equipe-anexo-tirar"_s);
        // The position stays right because adding, removing or reordering files changes the
        // signature, and the strip is then rebuilt with new positions.
        connect(tirar, &QToolButton::clicked, this, [this, i] { _estado->tirarAnexo(i); });
        linha->addWidget(tirar);
        _chips->addWidget(chip);
    }
    _chips->addStretch();
    for (const qsizetype i : std::as_const(aDecodificar))
        _pedirMiniatura(chaves.at(i), fila[i]);
}

void SalaDaEquipeTela::_pedirMiniatura(const QString& chave, const Json& anexo) {
    // Decoded meanwhile too: a request before this one may have ended at once.
    if (_miniaturasPedidas.contains(chave) || _miniaturas.contains(chave)) return;
    // Marks the key as being decoded. Two equal files in the queue share one key, so the second
    // does not start another decode.
    _miniaturasPedidas.insert(chave);
    const Json* b64 = json::campo(anexo, "base64");
    // The text is copied because the attachment may leave the queue while another thread is still
    // reading it.
    std::string base64 = b64 && b64->is_string() ? b64->get<std::string>() : std::string();
    QPointer<SalaDaEquipeTela> eu(this);
    // The coroutine takes what it needs as parameters, which are kept in its frame. Captures would
    // belong to the lambda object, which is gone before the first wait ends.
    assincrono::soltar(
        [](QPointer<SalaDaEquipeTela> eu, QString chave, std::string base64) -> QCoro::Task<> {
            QImage miniatura;
            try {
                // A failure leaves the image null, which is handled further on like a picture that
                // cannot be drawn.
                miniatura = co_await nucleo::executar(
                    [base64 = std::move(base64)](nucleo::Andamento&) { return miniaturaDoAnexo(base64); });
            } catch (const std::exception&) {
            }
            if (!eu) co_return;
            ++eu->_miniaturasDecodificadas;
            // Done before the check of the queue, so that a file taken off and attached again can
            // be requested anew.
            eu->_miniaturasPedidas.remove(chave);
            // Taken off the queue meanwhile: nothing to show it on.
            bool naFila = false;
            for (const Json& a : eu->_estado->anexosNaFila())
                naFila = naFila || chaveDaMiniatura(a) == chave;
            if (!naFila) co_return;
            // A null image is stored too: the picture then counts as decoded, keeps its icon and
            // is not requested again while it stays in the queue.
            eu->_miniaturas.insert(chave, miniatura);
            eu->_redesenharFaixas();
        }(eu, chave, std::move(base64)),
        u"[equipe] sala, miniatura: "_s);
}

// The composer keeps no link to the page: at each redraw it gets a complete new set of entries,
// with its state and its callbacks.
void SalaDaEquipeTela::_redesenharCompositor() {
    SalaPage& s = *_estado;
    const bool fora = s.semAcesso();
    const bool gravando = s.gravando();
    QPointer<SalaDaEquipeTela> eu(this);
    // Makes the action of one attachment entry. The extensions become the file dialog's filter;
    // the document entry gives none and so accepts any file.
    const auto anexar = [eu](QStringList ext, QString grupo) {
        return [eu, ext, grupo] {
            if (eu) assincrono::soltar(eu->_anexar(ext, grupo), u"[equipe] sala, anexar: "_s);
        };
    };
    CompositorDaSala::Entradas e;
    e.anexos = {
        {u"documento"_s, u"Documento"_s, u"documento"_s, anexar({}, {}), false},
        {u"fotos"_s, u"Fotos e vídeos"_s, u"imagem"_s,
         anexar({u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s, u"gif"_s, u"mp4"_s, u"mov"_s, u"webm"_s},
                u"Fotos e vídeos"_s),
         false},
        {u"audio"_s, u"Áudio"_s, u"microfone"_s, anexar({u"mp3"_s, u"m4a"_s, u"ogg"_s, u"wav"_s}, u"Áudio"_s),
         false},
        {u"mencionar"_s, u"Mencionar"_s, u"arroba"_s,
         [eu] {
             if (eu) assincrono::soltar(eu->_mencionar(), u"[equipe] sala, mencionar: "_s);
         },
         true},
    };
    e.anexosHabilitados = !gravando && !fora;
    // Whether a recording is running is asked at the moment of the click, not when the composer
    // was drawn: the same button ends and sends a recording or sends the text.
    e.aoEnviar = [eu] {
        if (!eu) return;
        if (eu->_estado->gravando())
            assincrono::soltar(eu->_estado->audio(), u"[equipe] sala, gravação: "_s);
        else
            eu->_enviar();
    };
    e.aoGravar = [eu] {
        if (eu) assincrono::soltar(eu->_estado->audio(), u"[equipe] sala, gravação: "_s);
    };
    e.aoMudar = [eu](const QString& texto) {
        if (!eu) return;
        eu->_estado->digitou(texto);
    };
    e.idioma = Idioma::codigo();
    e.habilitado = !fora;
    e.temAnexos = !s.anexosNaFila().isEmpty();
    if (gravando) {
        auto* linha = new QWidget;
        linha->setObjectName(u"equipe-gravando"_s);
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(8, 0, 0, 0);
        auto* ponto = new QLabel(linha);
        ponto->setFixedSize(10, 10);
        ponto->setStyleSheet(u"background: #E53935; border-radius: 5px;"_s);
        l->addWidget(ponto);
        QLabel* texto = rotulo(u"equipe-gravando-texto"_s, linha, false);
        texto->setText(idioma::t(u"gravando áudio…"_s));
        l->addWidget(texto, 1);
        QToolButton* cancelar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Cancelar"_s), linha);
        cancelar->setObjectName(u"equipe-gravando-cancelar"_s);
        // The argument true is what sets cancelling apart from the plain audio() call that the
        // send button makes during a recording.
        connect(cancelar, &QToolButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->_estado->audio(true), u"[equipe] sala, gravação: "_s);
        });
        l->addWidget(cancelar);
        e.gravacao = linha;
    }
    e.aoEmoji = [eu](QWidget* botao) {
        if (eu) assincrono::soltar(eu->_emoji(botao), u"[equipe] sala, emoji: "_s);
    };
    _compositor->definir(std::move(e));
    // Paste and drop into the composer follow the same condition as the attachment entries, so no
    // file joins the queue during a recording.
    _entrada->definirHabilitado(!gravando && !fora);
    _compositor->campo()->setPlaceholderText(idioma::t(u"Digite uma mensagem"_s));
}

void SalaDaEquipeTela::_redesenharSugestoes() {
    QPlainTextEdit* campo = _compositor->campo();
    const QTextCursor cursor = campo->textCursor();
    const QString texto = campo->toPlainText();
    const QString valor = texto + u'\x1f' + QString::number(cursor.position());
    // Nothing to do when text and caret are the same and the list is shown exactly when it has
    // rows. isHidden is used because isVisible is also false whenever a parent is hidden, which
    // would make the list look out of step.
    if (valor == _valorDasSugestoes && !_sugestoes->isHidden() == (_sugestoes->count() > 0)) return;
    _valorDasSugestoes = valor;
    _sugestoes->clear();
    std::optional<SugestoesDeMencao> s;
    // A selection has no single caret position to complete from, and during a recording the text
    // field is not in use; in both cases the list is emptied and hidden.
    if (!_estado->gravando() && !cursor.hasSelection())
        s = sala_page::sugestoesDeMencao(texto, cursor.position(), _estado->candidatosDeMencao());
    _sugestoes->setVisible(s.has_value());
    if (!s) return;
    const QIcon arroba = recursos::iconeDaInterface(u"arroba"_s, tema::atual().cores().primaria);
    for (const CandidatoDeMencao& c : s->candidatos) {
        auto* item = new QListWidgetItem(arroba, c.nome, _sugestoes);
        // The click handler in _montar reads these three roles back: the person's id, where the
        // mention starts in the text, and the name.
        item->setData(Qt::UserRole, c.userId);
        item->setData(Qt::UserRole + 1, int(s->inicio));
        item->setData(Qt::UserRole + 2, c.nome);
    }
    // About 30 px a row plus 6 for the frame, up to 144: two people give 66 and four give 126,
    // while five would need 156 and so scroll inside 144.
    _sugestoes->setFixedHeight(std::min(144, int(s->candidatos.size()) * 30 + 6));
}

void SalaDaEquipeTela::_redesenharConversa() {
    const SalaPage& s = *_estado;
    _carregando->setVisible(!s.carregada());
    _conversa->setVisible(s.carregada());
    if (!s.carregada()) return;
    // Here eu is the account's id, not the guarded pointer of that name in other functions; that
    // pointer is called tela below.
    const QString eu = s.conta();
    const bool grupo = !s.ehDireta();
    // One item is made for each message and in the same order, so the index that the two functions
    // below receive is valid in both lists. Skipping a message in the loop would break that.
    const QList<MensagemDaSala> mensagens = s.mensagensNaTela();
    QList<ItemDaConversa> itens;
    itens.reserve(mensagens.size());
    QString ultimaMinha;
    // Each field read once: a message's fields are looked up in its map.
    for (const MensagemDaSala& m : mensagens) {
        const QString tipo = m.tipo();
        const QString autor = m.autorId();
        ItemDaConversa item;
        item.mensagemId = m.id();
        // Messages of the AI share one author id whatever their autorId says, so they count as
        // coming from one speaker. Whether a message is the account's own is still decided by the
        // raw author.
        item.autorId = tipo == u"ia" ? u"ia"_s : autor;
        // In UTC: made and compared without a time-zone look-up; days are told apart locally.
        item.criadaEm = QDateTime::fromSecsSinceEpoch(m.criadaEm(), Qt::UTC);
        item.minha = autor == eu;
        item.sistema = tipo == u"sistema";
        // Overwritten at each own message, so after the loop it holds the last one of the list;
        // the readers are shown under that message alone.
        if (item.minha) ultimaMinha = item.mensagemId;
        itens << std::move(item);
    }
    QHash<QString, MensagemDaSala> porId = s.mensagens();
    const QList<Json> leitores = grupo ? s.leitoresDaUltimaMinha() : QList<Json>();
    QPointer<SalaDaEquipeTela> tela(this);
    const std::optional<EquipeApi::Credencial> credencial = _credencial;
    // Messages of other people and system lines have no tick. The page is asked when the bubble or
    // its signature is made, so a tick that advanced gives a new signature.
    const auto tiqueDe = [tela, eu](const MensagemDaSala& m) -> std::optional<EstadoDoTique> {
        if (!tela || m.autorId() != eu || m.tipo() == u"sistema") return std::nullopt;
        return tela->_estado->tiqueDe(m);
    };
    const auto leitoresDe = [ultimaMinha, leitores](const MensagemDaSala& m) {
        return m.id() == ultimaMinha ? leitores : QList<Json>();
    };
    std::optional<AtividadeDaConversa> atividade;
    if (const QString a = s.atividadeAoVivo(); !a.isEmpty()) atividade = AtividadeDaConversa{a, s.iaAoVivo()};
    // The start of a channel is drawn where an empty conversation would be, and its button puts
    // the caret in the composer. The field is guarded because that widget may outlive it.
    if (s.ehCanal()) {
        QPointer<QPlainTextEdit> campo(_compositor->campo());
        _conversa->definirVazio(
            new ComecoDoCanal(textoDe(s.sala(), "nome"), textoDe(s.sala(), "descricao"), [campo] {
                if (campo) campo->setFocus();
            }));
    }
    // The first function builds the bubble at an index and the second gives its signature. Both
    // hold copies of the lists taken now, since they may be called after this function has
    // returned.
    _conversa->definir(
        itens,
        [=, this](int i, bool bloco) -> QWidget* {
            const MensagemDaSala& m = mensagens.at(i);
            EntradasDaSala e;
            e.mensagem = m;
            e.minha = m.autorId() == eu;
            e.grupo = grupo;
            e.inicioDeBloco = bloco;
            e.tique = tiqueDe(m);
            // Sending again is offered for a message that exists here alone and has failed. It is
            // found by its cid, which is captured by itself instead of the whole message.
            if (m.local() && m.estado() == u"falhou") {
                const QString cid = m.cid();
                e.reenviar = [tela, cid] {
                    if (tela)
                        assincrono::soltar(tela->_estado->reenviar(cid), u"[equipe] sala, reenviar: "_s);
                };
            }
            e.meuId = eu;
            e.salaId = _estado->salaId();
            e.credencial = credencial;
            // A quoted message that is not among the loaded ones leaves this field unset.
            if (const QString r = m.respondeA(); !r.isEmpty() && porId.contains(r))
                e.respondida = porId.value(r);
            e.leitores = leitoresDe(m);
            if (!m.local()) {
                // The message is captured by copy: m refers to a list held by the enclosing
                // function object, which may be gone when the menu is opened.
                e.abrirAcoes = [tela, m] {
                    if (tela)
                        assincrono::soltar(tela->acoesDaMensagem(m, QCursor::pos()),
                                           u"[equipe] sala, menu: "_s);
                };
                e.menuEm = [tela, m](QPoint onde) {
                    if (tela) assincrono::soltar(tela->acoesDaMensagem(m, onde), u"[equipe] sala, menu: "_s);
                };
            } else {
                // A message not yet known to the server has no menu, so its action is an empty
                // function and menuEm stays unset.
                e.abrirAcoes = [] {};
            }
            e.reagir = [tela, m](const QString& emoji) {
                if (tela) assincrono::soltar(tela->_estado->reagir(m, emoji), u"[equipe] sala, reação: "_s);
            };
            e.painelDeEmoji = [tela, m](QWidget* ancora) {
                if (tela) assincrono::soltar(tela->_reacaoCompleta(m, ancora), u"[equipe] sala, reação: "_s);
            };
            return new BalaoDaSala(std::move(e));
        },
        [=](int i) -> QString {
            // What the bubble is drawn from: the message, its tick, its readers and the credential.
            const MensagemDaSala& m = mensagens.at(i);
            const std::optional<EstadoDoTique> t = tiqueDe(m);
            QByteArray ls;
            for (const Json& l : leitoresDe(m))
                ls += QByteArray::fromStdString(json::compacto(l));
            // Whatever changes the look of a bubble must be part of this text, or the bubble keeps
            // its old look. With no tick, no readers and a credential it ends in "|-1||1". Of the
            // credential only its presence counts.
            const QByteArray base = QByteArray::fromStdString(json::compacto(m.mapa)) + '|' +
                                    QByteArray::number(t ? int(*t) : -1) + '|' + ls + '|' +
                                    QByteArray::number(credencial.has_value());
            // The hash turns a text of any length into 40 characters, which are cheap to keep and
            // compare for a long history.
            return QString::fromLatin1(QCryptographicHash::hash(base, QCryptographicHash::Sha1).toHex());
        },
        s.primeiraNaoLida(), int(s.naoLidas()), atividade);
}

// ---- The side panel

int SalaDaEquipeTela::larguraDoPainel() const {
    // Gives 0 while the panel is hidden, even though the widget is kept.
    return _painel && _painel->isVisible() ? _painel->width() : 0;
}

void SalaDaEquipeTela::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _posicionarPainel();
    _redesenharTopo();
}

void SalaDaEquipeTela::_posicionarPainel() {
    // Before the first layout the body has no width yet, so the screen's own is used. The value is
    // kept because abrirPerfil and mostrarDados choose between panel and sheet by the same
    // measure.
    _larguraDoCorpo = _corpo->width() > 0 ? _corpo->width() : width();
    const SalaPage& s = *_estado;
    const std::optional<int> largura = sala_page::larguraDoPainel(_larguraDoCorpo);
    // _painelAberto is left as it was when the room is too narrow, so a panel hidden by shrinking
    // the window comes back when the window grows. An empty largura means there is no room beside
    // the column.
    const bool mostra =
        largura && _painelAberto && !s.sala().empty() && !s.semAcesso() && ganchos().painelDeDados;
    _divisor->setVisible(mostra);
    if (!mostra) {
        // Hidden, not deleted: shown again with the same signature, it keeps its scroll position.
        if (_painel) _painel->hide();
        return;
    }
    // What the panel draws: the room less what moves with every message (its unread count, last
    // message and activity), which would rebuild the panel, and lose its scroll, at each one.
    Json desenhado = s.sala();
    // Removed from a copy. The panel itself is still built from the complete room below.
    for (const char* volatil : {"nao_lidas", "ultima", "atividade"})
        desenhado.erase(volatil);
    // The number of media files is added because it is not part of the room's own JSON, and a new
    // picture has to appear in the panel.
    const QString assinatura =
        QString::fromStdString(json::compacto(desenhado)) + QString::number(s.midias().total());
    if (!_painel || assinatura != _assinaturaDoPainel) {
        _assinaturaDoPainel = assinatura;
        QPointer<SalaDaEquipeTela> eu(this);
        QWidget* novo = ganchos().painelDeDados(
            s.sala(), s.midias(),
            [eu] {
                if (!eu) return;
                eu->_painelAberto = false;
                eu->_posicionarPainel();
            },
            [eu] {
                if (eu) assincrono::soltar(eu->_estado->_recarregarSala(), u"[equipe] sala: "_s);
            },
            [eu] {
                if (eu) eu->fechar();
            });
        if (!novo) return;
        novo->setObjectName(u"painel-"_s + s.salaId());
        if (_painel) {
            // Deletes the layout item that replaceWidget returns. The old panel is left to the
            // event loop, because this may be running inside one of its own callbacks.
            delete _linhaDoCorpo->replaceWidget(_painel, novo);
            _painel->deleteLater();
        } else {
            _linhaDoCorpo->addWidget(novo);
        }
        _painel = novo;
    }
    // Set on each call, since the width depends on the body's width and may change while the panel
    // itself stays the same.
    _painel->setFixedWidth(*largura);
    _painel->show();
}

void SalaDaEquipeTela::abrirPerfil() {
    if (_estado->sala().empty()) return;
    // With room at the side a click toggles the panel; without it, mostrarDados opens a sheet.
    if (sala_page::larguraDoPainel(_larguraDoCorpo > 0 ? _larguraDoCorpo : width())) {
        _painelAberto = !_painelAberto;
        _posicionarPainel();
        return;
    }
    mostrarDados();
}

// Unlike abrirPerfil this never closes the panel: calling it while the panel is open leaves it
// open.
void SalaDaEquipeTela::mostrarDados() {
    if (sala_page::larguraDoPainel(_larguraDoCorpo > 0 ? _larguraDoCorpo : width())) {
        _painelAberto = true;
        _posicionarPainel();
        return;
    }
    if (!ganchos().painelDeDados) return;
    // Too narrow for the side: the same panel as a sheet.
    QPointer<SalaDaEquipeTela> eu(this);
    // Copies for the sheet, which stays open while the page may go on to a newer version of the
    // room.
    const Json sala = _estado->sala();
    const MidiasDaConversa midias = _estado->midias();
    assincrono::soltar(
        [](QPointer<SalaDaEquipeTela> eu, Json sala, MidiasDaConversa midias) -> QCoro::Task<> {
            // Tells leaving the room apart from closing the sheet. The callbacks refer to it by
            // reference, which holds because the coroutine's frame stays alive while it waits for
            // the sheet.
            bool saiu = false;
            co_await largura::abrirPainel(
                eu,
                [&](largura::Painel& painel) -> QWidget* {
                    QPointer<largura::Painel> p(&painel);
                    return ganchos().painelDeDados(
                        sala, midias,
                        [p] {
                            if (p) p->fechar(QVariant());
                        },
                        [eu] {
                            if (eu) assincrono::soltar(eu->_estado->_recarregarSala(), u"[equipe] sala: "_s);
                        },
                        [p, &saiu] {
                            // Marked before the sheet closes, so that the code after the wait sees
                            // it. The room itself is closed there, once the sheet is gone, and not
                            // from inside the sheet's own callback.
                            saiu = true;
                            if (p) p->fechar(QVariant());
                        });
                },
                largura::OpcoesDoPainel{420, 640, true});
            if (saiu && eu) eu->fechar();
        }(eu, sala, midias),
        u"[equipe] sala, dados: "_s);
}

// Builds the list without a parent and hands it to the caller. It stays tied to the page, so it
// follows the room while it is open.
QWidget* SalaDaEquipeTela::vistaDosMembros() {
    auto* vista = new QWidget;
    vista->setObjectName(u"equipe-membros-da-sala"_s);
    auto* col = new QVBoxLayout(vista);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(2);
    QLabel* titulo = rotulo(u"equipe-membros-titulo"_s, vista, false);
    titulo->setFont(tema::atual().fonte(tema::Papel::tituloDeDialogo));
    titulo->setContentsMargins(16, 0, 16, 8);
    col->addWidget(titulo);
    auto* linhas = new QVBoxLayout;
    linhas->setSpacing(2);
    col->addLayout(linhas);
    col->addStretch();
    // Rebuilt with every answer of the room, so a member who leaves goes from the list.
    QPointer<QWidget> dono(vista);
    // The title and the rows belong to vista, so testing that one pointer covers them. Using the
    // screen directly is sound because the signal comes from the page, which the screen owns.
    const auto preencher = [this, dono, titulo, linhas] {
        if (!dono) return;
        while (QLayoutItem* item = linhas->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const Json* pessoas = json::campo(_estado->sala(), "pessoas");
        int n = 0;
        // Both outcomes of the choice give a temporary array that the loop keeps alive, so a room
        // without a list of people simply gives no rows.
        for (const Json& p : pessoas && pessoas->is_array() ? *pessoas : Json::array()) {
            // Entries that are not objects are passed over before counting, so the number in the
            // title matches the rows: an object, a null and another object give 2.
            if (!p.is_object()) continue;
            ++n;
            auto* linha = new QWidget(dono);
            linha->setObjectName(u"equipe-membro-da-sala-"_s + textoDe(p, "id"));
            auto* l = new QHBoxLayout(linha);
            l->setContentsMargins(16, 4, 16, 4);
            FotoDaPessoa::Dados d;
            d.nome = textoDe(p, "nome");
            d.foto = textoDe(p, "foto");
            d.id = textoDe(p, "id");
            d.tamanho = 34;
            auto* foto = new FotoDaPessoa(std::move(d), linha);
            foto->setFixedSize(34, 34);
            l->addWidget(foto);
            QLabel* nome = rotulo(u"equipe-membro-nome"_s, linha, false);
            nome->setText(textoDe(p, "id") == _estado->conta()
                              ? textoDe(p, "nome") + u" ("_s + idioma::t(u"você"_s) + u")"_s
                              : textoDe(p, "nome"));
            l->addWidget(nome, 1);
            linhas->addWidget(linha);
        }
        titulo->setText(QString::number(n) + u' ' + idioma::t(u"Membros"_s));
    };
    preencher();
    // With the view as context, Qt drops the connection when the view is destroyed.
    connect(_estado.get(), &SalaPage::mudou, vista, preencher);
    return vista;
}

// The view is built when the panel asks for it. Should the screen be gone by then, an empty widget
// is returned, because the panel expects one.
QCoro::Task<> SalaDaEquipeTela::mostrarMembros() {
    QPointer<SalaDaEquipeTela> eu(this);
    co_await largura::abrirPainel(
        this, [eu](largura::Painel&) -> QWidget* { return eu ? eu->vistaDosMembros() : new QWidget; },
        largura::OpcoesDoPainel{420, 560, true});
}

// The ways out are tried in order: the host's callback for an embedded room, then the navigator,
// then the window. An embedded room without a callback goes on to the other two, and a plain child
// widget with no navigator stays where it is.
void SalaDaEquipeTela::fechar() {
    if (_embutida && aoFechar) {
        aoFechar();
        return;
    }
    // A pushed page leaves the navigation stack; a page of its own closes its window.
    if (Navegador* nav = Navegador::de(this)) {
        nav->retirar(this);
        return;
    }
    if (isWindow()) close();
}

// ---- Composer actions

void SalaDaEquipeTela::_enviar() {
    // The field is not cleared here; the page does that through aoEsvaziarCompositor.
    assincrono::soltar(_estado->enviar(_compositor->campo()->toPlainText()), u"[equipe] sala, enviar: "_s);
}

QCoro::Task<> SalaDaEquipeTela::_anexar(QStringList extensoes, QString grupo) {
    if (!_estado->_vistaAtual() || _estado->gravando()) co_return;
    QString filtro;
    // The audio entry gives a filter like "Áudio (*.mp3 *.m4a *.ogg *.wav)". With no extensions
    // the filter stays empty and the dialog shows all files.
    if (!extensoes.isEmpty()) {
        QStringList padroes;
        for (const QString& e : extensoes)
            padroes << u"*."_s + e;
        filtro = idioma::t(grupo) + u" ("_s + padroes.join(u' ') + u')';
    }
    const QString caminho = QFileDialog::getOpenFileName(this, QString(), QString(), filtro);
    // A cancelled dialog gives an empty path. The view is checked again because events go on being
    // handled while the dialog is open, and the account or the room may have changed.
    if (caminho.isEmpty() || !_estado->_vistaAtual()) co_return;
    QPointer<SalaDaEquipeTela> eu(this);
    // The function passed along lets the page ask, during its own waits, whether the file is still
    // wanted; it answers false once the screen is gone or its view is no longer current.
    co_await _estado->adicionarArquivo(
        {caminho, std::nullopt}, [eu]() -> std::optional<bool> { return eu && eu->_estado->_vistaAtual(); });
}

void SalaDaEquipeTela::dragEnterEvent(QDragEnterEvent* evento) {
    if (evento->mimeData()->hasUrls() && _estado->_vistaAtual() && !_estado->gravando())
        evento->acceptProposedAction();
}

// Checked again at the drop, because a recording may have started since the drag entered. Links to
// web pages are left out, and a drop holding nothing but those is not accepted.
void SalaDaEquipeTela::dropEvent(QDropEvent* evento) {
    if (!_estado->_vistaAtual() || _estado->gravando()) return;
    QList<ArquivoParaAnexar> arquivos;
    for (const QUrl& u : evento->mimeData()->urls())
        if (u.isLocalFile()) arquivos << ArquivoParaAnexar{u.toLocalFile(), std::nullopt};
    if (arquivos.isEmpty()) return;
    evento->acceptProposedAction();
    assincrono::soltar(_estado->receberArquivos(std::move(arquivos)), u"[equipe] sala, anexos: "_s);
}

// Gives no value when the panel is dismissed or when the view stopped being current while it was
// open, so callers have one case to test for both.
QCoro::Task<std::optional<QString>> SalaDaEquipeTela::_escolherEmoji(QWidget* ancora) {
    if (!_estado->_vistaAtual()) co_return std::nullopt;
    QPointer<SalaDaEquipeTela> eu(this);
    const QString codigo = Idioma::codigo();
    const std::optional<QVariant> r = co_await largura::abrirDropdown(
        ancora ? ancora : this,
        [codigo](largura::Dropdown& d) -> QWidget* {
            QPointer<largura::Dropdown> p(&d);
            // The chosen emoji is passed to fechar and becomes the result of the wait above. The
            // dropdown is guarded because the panel may call back after it has closed.
            return CompositorDaSala::painelDeEmoji(codigo, [p](const QString& emoji) {
                if (p) p->fechar(emoji);
            });
        },
        360, 410);
    if (!eu || !r || !eu->_estado->_vistaAtual()) co_return std::nullopt;
    co_return r->toString();
}

QCoro::Task<> SalaDaEquipeTela::_emoji(QWidget* ancora) {
    QPointer<SalaDaEquipeTela> eu(this);
    const std::optional<QString> emoji = co_await _escolherEmoji(ancora);
    // The screen is tested before the member call below, since it may have been destroyed while
    // the panel was open.
    if (!eu || !emoji || emoji->isEmpty()) co_return;
    _inserirEmoji(*emoji);
}

void SalaDaEquipeTela::_inserirEmoji(const QString& emoji) {
    QPlainTextEdit* campo = _compositor->campo();
    QTextCursor cursor = campo->textCursor();
    if (cursor.isNull()) {
        cursor = QTextCursor(campo->document());
        cursor.movePosition(QTextCursor::End);
    }
    // Goes in at the caret and replaces a selection if there is one. The page is then told the new
    // text, and the focus returns to the field so that typing can go on.
    cursor.insertText(emoji);
    campo->setTextCursor(cursor);
    _estado->digitou(campo->toPlainText());
    campo->setFocus();
}

QCoro::Task<> SalaDaEquipeTela::_mencionar() {
    if (!_estado->_vistaAtual()) co_return;
    const QString conta = _estado->conta();
    QList<ItemDoMenu> itens;
    // Each entry carries the id and the name as a list of two, the shape checked after the menu
    // closes. The AI has its own icon and is always mentioned as "IA", whatever name the candidate
    // shows.
    for (const CandidatoDeMencao& c : _estado->candidatosDeMencao())
        itens << ItemDoMenu{c.nome, c.userId == u"ia" ? u"brilhos"_s : u"usuario_verificado"_s,
                            QVariant(QStringList{c.userId, c.userId == u"ia" ? u"IA"_s : c.nome})};
    QPointer<SalaDaEquipeTela> eu(this);
    // Remembered together with the account before the menu opens. If either differs afterwards,
    // the choice belongs to an earlier state of the room and is dropped.
    const qint64 geracao = _estado->_geracaoAgora();
    const std::optional<QVariant> r =
        co_await menuNoControle(_compositor, {SecaoDoMenu{std::nullopt, itens}});
    if (!eu || !r || !eu->_estado->_vistaAtual() || eu->_estado->_geracaoAgora() != geracao ||
        eu->_estado->conta() != conta)
        co_return;
    const QStringList v = r->toStringList();
    if (v.size() != 2) co_return;
    _estado->mencionar({v[0], v[1]});
    QPlainTextEdit* campo = _compositor->campo();
    QString texto = campo->toPlainText();
    // Puts a space before the mention when the text does not end in one: "oi" becomes "oi @Ana ",
    // while an empty field gets "@Ana " with nothing before it.
    if (!texto.isEmpty() && !texto.endsWith(u' ')) texto += u' ';
    texto += u'@' + sala_page::primeiroNome(v[1]) + u' ';
    // setPlainText moves the caret to the start, so it is taken to the end afterwards. Unlike a
    // click on a suggestion, the mention is always added at the end of the text.
    campo->setPlainText(texto);
    QTextCursor cursor = campo->textCursor();
    cursor.movePosition(QTextCursor::End);
    campo->setTextCursor(cursor);
    campo->setFocus();
}

// The text is passed by value, so the dialog goes on showing the message it was opened with even
// if another one is pinned meanwhile.
void SalaDaEquipeTela::_mostrarFixada(const QString& texto) {
    assincrono::soltar(
        [](QPointer<SalaDaEquipeTela> eu, QString texto) -> QCoro::Task<> {
            if (!eu) co_return;
            co_await largura::abrirPainel(
                eu,
                [texto](largura::Painel& painel) -> QWidget* {
                    QPointer<largura::Painel> p(&painel);
                    auto* caixa = new QWidget;
                    caixa->setObjectName(u"equipe-fixada-dialogo"_s);
                    auto* c = new QVBoxLayout(caixa);
                    c->addWidget(componentes::rotulo(idioma::t(u"Mensagem fixada"_s), "tituloDeSecao"));
                    c->addWidget(new TextoDaConversa(texto, caixa), 1);
                    QPushButton* fechar = componentes::botao(idioma::t(u"Fechar"_s), nullptr, caixa);
                    QObject::connect(fechar, &QPushButton::clicked, caixa, [p] {
                        if (p) p->fechar(QVariant());
                    });
                    c->addWidget(fechar, 0, Qt::AlignRight);
                    return caixa;
                },
                largura::OpcoesDoPainel{480, 520, true});
        }(QPointer<SalaDaEquipeTela>(this), texto),
        u"[equipe] sala, fixada: "_s);
}
