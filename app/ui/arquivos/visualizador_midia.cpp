/*
 * Covers a window with a viewer that shows one media item at a time, and also holds the type
 * rules, the list of program extensions and the PDF page column that the document page reuses.
 * _montar builds the frame once; _mostrar refreshes it for _atual and starts _montarPagina, which
 * waits for the file from _arquivoDe and builds a widget for its type. Files load on demand, with
 * one shared future per index. After a wait the code checks again that the viewer lives and that
 * _vale() holds, and page building also compares _geracao, so late results are dropped.
 */
#include "ui/arquivos/visualizador_midia.h"

#include "ui/base/lumora_title_bar.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/base/assincrono.h"
#include "core/documentos/previa_pdf.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_literal.h"
#include "data/store.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/pagina_de_audio.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/reprodutor_do_video.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStringDecoder>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

using namespace Qt::StringLiterals;

namespace visualizador_midia {

// Decides by MIME type first and by extension where the type does not settle it, and the order of
// the tests matters. An empty type with "notas.md" gives texto; "text/plain" with "a.pdf" gives
// pdf, because the PDF test comes before the text one.
TipoDeMidia tipoDaMidia(const QString& mime, const QString& nome) {
    // Drops parameters and letter case: "Text/Plain; charset=utf-8" becomes "text/plain".
    const QString m = mime.section(u';', 0, 0).trimmed().toLower();
    const qsizetype ponto = nome.lastIndexOf(u'.');
    const QString e = ponto < 0 ? QString() : nome.mid(ponto + 1).toLower();
    // SVG is kept out of the image page. With a name such as "logo.svg" it matches none of the
    // later tests and ends as documento.
    if (m.startsWith(u"image/"_s) && m != u"image/svg+xml"_s) return TipoDeMidia::imagem;
    if (m == u"application/pdf"_s || e == u"pdf"_s) return TipoDeMidia::pdf;
    if (m.startsWith(u"video/"_s)) return TipoDeMidia::video;
    if (m.startsWith(u"audio/"_s)) return TipoDeMidia::audio;
    if (m.startsWith(u"text/"_s)) return TipoDeMidia::texto;
    static const QSet<QString> textos{u"txt"_s, u"md"_s,  u"csv"_s,  u"json"_s,
                                      u"xml"_s, u"log"_s, u"yaml"_s, u"yml"_s};
    if (m == u"application/json"_s || m == u"application/xml"_s || textos.contains(e))
        return TipoDeMidia::texto;
    return TipoDeMidia::documento;
}

// Looks at what follows the last dot, in lower case: "fatura.pdf.EXE" gives "exe" and answers
// true. A name without a dot answers false.
bool extensaoExecutavel(const QString& nome) {
    static const QSet<QString> executaveis{
        u"exe"_s, u"msi"_s, u"bat"_s, u"cmd"_s, u"com"_s, u"scr"_s, u"pif"_s, u"ps1"_s, u"vbs"_s, u"vbe"_s,
        u"js"_s, u"jse"_s, u"wsf"_s, u"wsh"_s, u"hta"_s, u"lnk"_s, u"reg"_s, u"cpl"_s, u"jar"_s, u"sh"_s,
        u"command"_s, u"app"_s, u"apk"_s, u"appimage"_s, u"deb"_s, u"rpm"_s, u"dmg"_s, u"pkg"_s, u"run"_s,
        // Launchers and scripts the Linux desktop runs when asked to open them.
        u"desktop"_s, u"py"_s, u"pl"_s};
    const qsizetype ponto = nome.lastIndexOf(u'.');
    return ponto >= 0 && executaveis.contains(nome.mid(ponto + 1).toLower());
}

// Builds the key that identifies the signed-in account, such as "3|abc", or "3|null" with no
// account. A change of either the generation or the id gives a different string, which is how
// _vale notices that the session moved on.
QString _sessao(const SessaoDaConta& sessao, const Store& loja) {
    const auto& conta = sessao.conta();
    return QString::number(loja.geracaoContaLocal()) + u'|' + (conta ? conta->id : u"null"_s);
}

// Whole seconds, rounded down, with minutes that do not roll over into hours: 75500 gives "1:15",
// 3600000 gives "60:00", and a negative time gives "0:00".
QString fmt(qint64 milissegundos) {
    const qint64 segundos = std::max<qint64>(0, milissegundos) / 1000;
    return QString::number(segundos / 60) + u':' + QString::number(segundos % 60).rightJustified(2, u'0');
}

// Blocking, so _montarPagina runs it on a pool thread. A file that cannot be opened gives an empty
// string, reading stops at kMaiorTexto bytes, and bytes that are not valid UTF-8 become
// replacement characters.
QString lerTextoParaTeste(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.read(kMaiorTexto);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return utf8.decode(bytes);
}

namespace {

// The file of a source, or none; its own frame holds what it needs across its waits.
QCoro::Task<std::optional<QString>> arquivoDaFonteOuNada(QString fonte, QString mime, QString nome,
                                                         std::function<QString()> sessao) {
    try {
        // An empty name is passed on as no name at all.
        const std::optional<QString> comNome = nome.isEmpty() ? std::nullopt : std::optional(nome);
        QString arquivo =
            co_await visualizador_de_imagens::arquivoDaFonteNaSessao(fonte, mime, comNome, sessao);
        co_return arquivo;
    } catch (const std::exception& e) {
        // A failed fetch is logged here and becomes none, so the viewer shows its notice instead
        // of seeing an exception.
        qDebug().noquote() << u"[visualizador-midia] "_s + QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
}

} // namespace

MidiaVisualizavel midiaDaFonte(QString id, QString nome, QString mime, QString fonte,
                               std::function<QString()> sessao) {
    MidiaVisualizavel m;
    m.id = std::move(id);
    m.nome = nome;
    m.mime = mime;
    // Nothing is fetched yet: the item carries this function, and _arquivoDe calls it when the
    // item is first needed. It captures by value, so the item can be copied between lists and
    // outlive the caller.
    m.carregar = [fonte = std::move(fonte), mime, nome, sessao = std::move(sessao)] {
        return arquivoDaFonteOuNada(fonte, mime, nome, sessao);
    };
    return m;
}

// Finishes when the viewer closes, or at once for a null context or an empty list. The viewer
// keeps a reference to the session, so the session must outlive it.
QCoro::Task<> abrirVisualizadorDeMidiaCom(QWidget* contexto, QList<MidiaVisualizavel> itens, int inicio,
                                          std::function<bool()> valido, const SessaoDaConta& sessao) {
    if (!contexto || itens.isEmpty()) co_return;
    QWidget* janela = contexto->window();
    // Parented to the window, not to the context widget, so it can cover the whole window and
    // survives a rebuild of the widget that was clicked.
    auto* v = new VisualizadorDeMidia(std::move(itens), inicio, std::move(valido), sessao, janela);
    auto fim = std::make_shared<QPromise<void>>();
    fim->start();
    QFuture<void> futuro = fim->future();
    // The destructor emits fechou as well, so this wait also ends when the window is destroyed
    // with the viewer still open.
    QObject::connect(v, &VisualizadorDeMidia::fechou, [fim] { fim->finish(); });
    // Under the window's title bar: its own controls (close, maximise) stay in reach.
    v->setGeometry(LumoraTitleBar::areaSobABarra(janela));
    v->show();
    v->raise();
    // Key presses reach keyPressEvent once the viewer holds the focus.
    v->setFocus();
    co_await futuro;
}

// Opens the clicked item among its neighbours. With gallery ids a, b, c and c clicked, the viewer
// starts at index 2; if ids repeat, the first match wins.
QCoro::Task<> abrirMidiaNaGaleriaCom(QWidget* contexto, MidiaVisualizavel clicada,
                                     std::function<bool()> valido, const SessaoDaConta& sessao) {
    const EscopoGaleriaDeMidia* escopo = EscopoGaleriaDeMidia::de(contexto);
    QList<MidiaVisualizavel> itens = escopo ? escopo->galeria() : QList<MidiaVisualizavel>{};
    int inicio = -1;
    for (int i = 0; i < itens.size() && inicio < 0; ++i)
        if (itens[i].id == clicada.id) inicio = i;
    // Without an enclosing gallery, or with one that does not list the item, the viewer opens with
    // the clicked item alone.
    if (inicio < 0) {
        itens = {clicada};
        inicio = 0;
    }
    co_await abrirVisualizadorDeMidiaCom(contexto, std::move(itens), inicio, std::move(valido), sessao);
}

} // namespace visualizador_midia

// Keeps a function instead of a list, so the gallery can reflect the items present when it is
// asked for.
EscopoGaleriaDeMidia::EscopoGaleriaDeMidia(std::function<QList<MidiaVisualizavel>()> galeria, QWidget* pai)
    : QWidget(pai), _galeria(std::move(galeria)) {
    setObjectName(u"escopo-galeria-de-midia"_s);
}

// Walks up from the widget itself, so the innermost scope wins when scopes are nested. A null
// context gives null.
EscopoGaleriaDeMidia* EscopoGaleriaDeMidia::de(QWidget* contexto) {
    for (QWidget* w = contexto; w; w = w->parentWidget())
        if (auto* escopo = qobject_cast<EscopoGaleriaDeMidia*>(w)) return escopo;
    return nullptr;
}

TipoDeMidia MidiaVisualizavel::tipo() const {
    return visualizador_midia::tipoDaMidia(mime, nome);
}

namespace {

QString iconeDo(TipoDeMidia tipo) {
    // There is no default case, so the compiler can warn when a new type is left out. The return
    // after the switch covers values outside the enum.
    switch (tipo) {
    case TipoDeMidia::imagem:
        return u"imagem"_s;
    case TipoDeMidia::pdf:
        return u"pdf"_s;
    case TipoDeMidia::video:
        return u"filme"_s;
    case TipoDeMidia::audio:
        return u"microfone"_s;
    case TipoDeMidia::texto:
        return u"artigo"_s;
    case TipoDeMidia::documento:
        return u"documento"_s;
    }
    return u"documento"_s;
}

QLabel* textoBranco(const QString& texto, double tamanho = 14, bool negrito = false, int alfa = 255) {
    auto* l = componentes::textoSimples(texto, tamanho, QColor(255, 255, 255, alfa), negrito);
    return l;
}

// One action of the viewer. Its chave does double duty: it is the suffix of the button's object
// name, which the menu uses to find the button, and the value the click handler compares.
struct AcaoDaMidia {
    QString chave, rotulo, icone;
    bool soImagem;
};

// The bar and the narrow-window menu are both filled from this table, in this order. A new entry
// also needs a branch in _montar's click handler, whose final else runs abrirCom.
const QList<AcaoDaMidia>& acoes() {
    static const QList<AcaoDaMidia> lista{
        {u"menos"_s, u"Reduzir"_s, u"reduzir"_s, true},
        {u"mais"_s, u"Ampliar"_s, u"ampliar"_s, true},
        {u"copiar"_s, u"Copiar"_s, u"copiar"_s, false},
        {u"compartilhar"_s, u"Compartilhar"_s, u"setaNordeste"_s, false},
        {u"baixar"_s, u"Baixar"_s, u"baixar"_s, false},
        {u"abrir-com"_s, u"Abrir com…"_s, u"abrirFora"_s, false},
    };
    return lista;
}

} // namespace

// ---- PDF pages

PaginasPdf::PaginasPdf(QString arquivo, std::function<void()> abrirCom, QWidget* pai)
    : QWidget(pai), _arquivo(std::move(arquivo)), _abrirCom(std::move(abrirCom)) {
    setObjectName(u"visualizador-midia-pdf"_s);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* conteudo = new QWidget;
    conteudo->setStyleSheet(u"background: transparent;"_s);
    // The column holds the pages first, then the spinner, then a stretch. _receber inserts in
    // front of the spinner, so it stays below the last page until _terminar hides it.
    _coluna = new QVBoxLayout(conteudo);
    _coluna->setSpacing(12);
    _coluna->setContentsMargins(0, 12, 0, 12);
    _carregando = componentes::girador(28, 3);
    _coluna->addWidget(_carregando, 0, Qt::AlignHCenter);
    _coluna->addStretch();
    rolagem->setWidget(conteudo);
    fora->addWidget(rolagem);

    // Refuses an oversized file before reading it. This fails inside the constructor, when nobody
    // can be connected to mudou yet, so an owner has to ask falhou() after creating the widget. A
    // missing file has size 0 and passes, to be dealt with by the reading below.
    if (QFileInfo(_arquivo).size() > visualizador_midia::kMaiorPdf) {
        _falhar();
        return;
    }
    // The file read off this thread, then drawn by the drawing program; each page reaches the
    // screen as it comes, and the drawing ends when this page goes away.
    auto desenhar = [](QPointer<PaginasPdf> eu, QString caminho) -> QCoro::Task<> {
        // The pointer and the path come in as parameters, not captures: a coroutine copies its
        // parameters into its frame, while captures would be gone with the lambda object after the
        // first wait.
        nucleo::OpcoesDoTrabalho doDono;
        doDono.dono = eu.data();
        QByteArray bytes;
        try {
            // A regular file only (a FIFO or device never hangs the worker), within the ceiling.
            bytes = co_await nucleo::executar(
                [caminho](nucleo::Andamento&) {
                    return nucleo::lerArquivoEscolhido(caminho, visualizador_midia::kMaiorPdf);
                },
                doDono);
        } catch (const nucleo::TrabalhoCancelado&) {
            // A cancelled reading ends here without calling _terminar, so no failure notice is
            // built.
            co_return;
        } catch (const std::exception&) {
        }
        // After another kind of read failure, bytes is still empty and goes on to the drawing
        // step; a count of zero pages then leads to the failure notice.
        if (!eu) co_return;
        const int feitas = co_await previa_pdf::paginasPdf(
            bytes, 110, visualizador_midia::kMaisPaginas,
            [eu](const QImage& pagina) {
                // Pages arrive across waits, so the widget is checked again for every one.
                if (eu) eu->_receber(pagina);
            },
            eu.data());
        if (eu) eu->_terminar(feitas > 0);
    };
    // Started last, because _receber and _terminar use the column and the spinner built above.
    assincrono::soltar(desenhar(this, _arquivo), u"[midia] pdf: "_s);
}

PaginasPdf::~PaginasPdf() = default;

// Ignores pages that come after a failure or past the ceiling. _paginas records the size as drawn,
// before the reduction for the screen.
void PaginasPdf::_receber(const QImage& pagina) {
    if (_falhou || _paginas.size() >= visualizador_midia::kMaisPaginas) return;
    _paginas.append(pagina.size());
    auto* l = new QLabel;
    l->setObjectName(u"visualizador-midia-pdf-pagina-"_s + QString::number(_paginas.size() - 1));
    // Wide pages are reduced to 900 pixels with their proportions kept, so 1200x1600 becomes
    // 900x1200; narrower ones are left as they are.
    const QImage vista = pagina.width() > 900 ? pagina.scaledToWidth(900, Qt::SmoothTransformation) : pagina;
    l->setPixmap(QPixmap::fromImage(vista));
    // The size was appended above, so the count less one is this page's own position: the first
    // page goes to 0 and pushes the spinner down.
    _coluna->insertWidget(int(_paginas.size()) - 1, l, 0, Qt::AlignHCenter);
    Q_EMIT mudou();
}

void PaginasPdf::_terminar(bool algo) {
    // A drawing that stops after some pages arrived still counts as ready, and those pages stay on
    // screen. It is a failure when nothing was drawn and nothing arrived.
    if (!algo && _paginas.isEmpty()) {
        _falhar();
        return;
    }
    _pronta = true;
    if (_carregando) _carregando->hide();
    Q_EMIT mudou();
}

// Replaces the spinner with a notice and a button that runs the owner's callback. Both callers
// reach it with no page shown, so there are none to remove.
void PaginasPdf::_falhar() {
    _falhou = true;
    if (_carregando) _carregando->hide();
    auto* aviso = new QWidget;
    aviso->setObjectName(u"visualizador-midia-aviso"_s);
    auto* col = new QVBoxLayout(aviso);
    col->addStretch();
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDaInterface(u"pdf"_s, QColor(255, 255, 255, 110)).pixmap(64, 64));
    col->addWidget(icone, 0, Qt::AlignHCenter);
    auto* texto = textoBranco(idioma::t(u"Sem prévia para este tipo de arquivo."_s));
    texto->setObjectName(u"visualizador-midia-aviso-texto"_s);
    texto->setAlignment(Qt::AlignHCenter);
    col->addWidget(texto);
    auto* abrir = componentes::botao(idioma::t(u"Abrir com…"_s), "preenchido");
    abrir->setObjectName(u"visualizador-midia-abrir-com-central"_s);
    connect(abrir, &QPushButton::clicked, this, [this] {
        if (_abrirCom) _abrirCom();
    });
    col->addWidget(abrir, 0, Qt::AlignHCenter);
    col->addStretch();
    _coluna->insertWidget(0, aviso, 1);
    // Sent after _falhou is set, so a listener that checks falhou(), as the document page does,
    // sees the failure.
    Q_EMIT mudou();
}

// ---- The viewer

VisualizadorDeMidia::VisualizadorDeMidia(QList<MidiaVisualizavel> itens, int inicio,
                                         std::function<bool()> valido, const SessaoDaConta& sessao,
                                         QWidget* pai)
    : QWidget(pai), _itens(std::move(itens)), _valido(std::move(valido)), _sessaoDaConta(sessao),
      _chave(visualizador_midia::_sessao(sessao)),
      _atual(std::clamp(inicio, 0, std::max(0, int(_itens.size()) - 1))) {
    // The starting index was clamped into the list: with three items, 7 becomes 2. The list itself
    // must not be empty, since _mostrar reads the item at _atual; abrirVisualizadorDeMidiaCom
    // turns empty lists away.
    setObjectName(u"visualizador-midia"_s);
    setFocusPolicy(Qt::StrongFocus);
    // The viewer is not in the window's layout, so it watches its parent's resize events to keep
    // covering it.
    if (pai) pai->installEventFilter(this);
    connect(&_sessaoDaConta, &SessaoDaConta::mudou, this, &VisualizadorDeMidia::conferir);
    // _mostrar uses the widgets that _montar creates, so the order is fixed.
    _montar();
    _mostrar();
}

VisualizadorDeMidia::~VisualizadorDeMidia() {
    // _avisouFim is separate from _fechado. The latter means the session became invalid while the
    // viewer stays up with its notice; this one records that fechou has been sent.
    if (!_avisouFim) {
        _avisouFim = true;
        Q_EMIT fechou();
    }
}

// Holds while the session key equals the one taken at opening and the caller's own test, if given,
// agrees. Code that resumes after a wait asks this again, because the account can change in
// between.
bool VisualizadorDeMidia::_vale() const {
    return !_fechado && visualizador_midia::_sessao(_sessaoDaConta) == _chave && (!_valido || _valido());
}

// A one-way switch: once the session has changed, _fechado stays set, and returning to the first
// account does not bring the media back.
void VisualizadorDeMidia::conferir() {
    if (_fechado || _vale()) return;
    _fechado = true;
    // Makes a page still being built out of date, so _montarPagina drops it on resuming.
    ++_geracao;
    _mostrar();
}

// Runs once and builds the frame: bar, middle row with the arrows, strip and the account notice.
// What depends on the current item is filled in by _mostrar.
void VisualizadorDeMidia::_montar() {
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    _barra = new QWidget;
    _barra->setObjectName(u"visualizador-midia-barra"_s);
    _barra->setAttribute(Qt::WA_StyledBackground);
    _barra->setStyleSheet(u"#visualizador-midia-barra { background: rgba(0,0,0,0.55); }"_s);
    auto* topo = new QHBoxLayout(_barra);
    topo->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::xs);
    topo->setSpacing(tema::espaco::p);
    auto* fechar = visualizador_de_imagens::botaoSobreOEscuro(u"fechar"_s, idioma::t(u"Fechar"_s),
                                                              u"visualizador-midia-fechar"_s);
    connect(fechar, &QToolButton::clicked, this, &VisualizadorDeMidia::fechar);
    topo->addWidget(fechar);
    _icone = new QLabel;
    topo->addWidget(_icone);
    _nome = textoBranco(QString(), 14, true);
    _nome->setObjectName(u"visualizador-midia-nome"_s);
    _nome->setMinimumWidth(1);
    // Ignored makes the layout disregard the width of the text, so a long name is cut instead of
    // widening the bar.
    _nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    topo->addWidget(_nome, 1);
    _posicao = textoBranco(QString(), 13, false, 190);
    _posicao->setObjectName(u"visualizador-midia-posicao"_s);
    topo->addWidget(_posicao);
    _acoes = new QWidget;
    auto* linhaDeAcoes = new QHBoxLayout(_acoes);
    linhaDeAcoes->setContentsMargins(0, 0, 0, 0);
    linhaDeAcoes->setSpacing(0);
    for (const AcaoDaMidia& a : acoes()) {
        auto* b = visualizador_de_imagens::botaoSobreOEscuro(a.icone, idioma::t(a.rotulo),
                                                             u"visualizador-midia-"_s + a.chave);
        // _mostrar reads this property back to hide the zoom buttons for items that are not
        // images.
        b->setProperty("soImagem", a.soImagem);
        const QString chave = a.chave;
        connect(b, &QToolButton::clicked, this, [this, chave] {
            // The two factors undo each other: 1.0 enlarged by 1.5 and reduced by 2/3 is 1.0
            // again.
            if (chave == u"menos"_s)
                ampliar(2.0 / 3.0);
            else if (chave == u"mais"_s)
                ampliar(1.5);
            else if (chave == u"copiar"_s)
                assincrono::soltar(copiar(), u"[visualizador-midia]"_s);
            else if (chave == u"compartilhar"_s)
                assincrono::soltar(compartilhar(), u"[visualizador-midia]"_s);
            else if (chave == u"baixar"_s)
                assincrono::soltar(baixar(), u"[visualizador-midia]"_s);
            else
                assincrono::soltar(abrirCom(), u"[visualizador-midia]"_s);
        });
        linhaDeAcoes->addWidget(b);
    }
    topo->addWidget(_acoes);
    _menu = visualizador_de_imagens::botaoSobreOEscuro(u"pontos"_s, idioma::t(u"Mais ações"_s),
                                                       u"visualizador-midia-acoes"_s);
    _menu->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(_menu);
    _menu->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Refilled on each opening, because the entries depend on the type of the item now shown.
        menu->clear();
        const bool imagem = _itens.value(_atual).tipo() == TipoDeMidia::imagem;
        for (const AcaoDaMidia& a : acoes()) {
            if (a.soImagem && !imagem) continue;
            auto* acao = menu->addAction(
                recursos::iconeDaInterface(a.icone, tema::atual().cores().naSuperficie), idioma::t(a.rotulo));
            const QString nome = u"visualizador-midia-"_s + a.chave;
            connect(acao, &QAction::triggered, this, [this, nome] {
                // Menu entries click the matching bar button, so each action has one handler.
                // click() works on a hidden button, which matters because the bar's actions are
                // hidden whenever this menu is offered.
                if (auto* b = _acoes->findChild<QToolButton*>(nome)) b->click();
            });
        }
    });
    topo->addWidget(_menu);
    coluna->addWidget(_barra);

    auto* meio = new QWidget;
    auto* linha = new QHBoxLayout(meio);
    linha->setContentsMargins(tema::espaco::p, 0, tema::espaco::p, 0);
    _anterior = visualizador_de_imagens::botaoSobreOEscuro(u"voltar"_s, idioma::t(u"Anterior"_s),
                                                           u"visualizador-midia-anterior"_s);
    connect(_anterior, &QToolButton::clicked, this, [this] { ir(-1); });
    linha->addWidget(_anterior, 0, Qt::AlignVCenter);
    _corpo = new QWidget;
    _colunaDoCorpo = new QVBoxLayout(_corpo);
    _colunaDoCorpo->setContentsMargins(0, 0, 0, 0);
    linha->addWidget(_corpo, 1);
    _proximo = visualizador_de_imagens::botaoSobreOEscuro(u"avancar"_s, idioma::t(u"Próximo"_s),
                                                          u"visualizador-midia-proximo"_s);
    connect(_proximo, &QToolButton::clicked, this, [this] { ir(1); });
    linha->addWidget(_proximo, 0, Qt::AlignVCenter);
    coluna->addWidget(meio, 1);

    _tira = new QScrollArea;
    _tira->setObjectName(u"visualizador-midia-tira"_s);
    _tira->setFrameShape(QFrame::NoFrame);
    _tira->setFixedHeight(64 + tema::espaco::p * 2);
    _tira->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _tira->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _tira->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    coluna->addWidget(_tira);

    // Stands in for the rest of the viewer after an account change: _mostrar hides the other parts
    // and shows this one, and its button closes the viewer.
    _fechadoAviso = new QWidget;
    auto* aviso = new QVBoxLayout(_fechadoAviso);
    aviso->addStretch();
    auto* reabrir = new QPushButton(recursos::iconeDaInterface(u"fechar"_s, Qt::white),
                                    idioma::t(u"A conta mudou. Abra novamente."_s));
    reabrir->setObjectName(u"visualizador-midia-conta-mudou"_s);
    reabrir->setCursor(Qt::PointingHandCursor);
    reabrir->setStyleSheet(u"QPushButton { color: white; background: rgba(255,255,255,0.16); border: none; "
                           u"border-radius: 18px; padding: 10px 18px; }"_s);
    connect(reabrir, &QPushButton::clicked, this, &VisualizadorDeMidia::fechar);
    aviso->addWidget(reabrir, 0, Qt::AlignHCenter);
    aviso->addStretch();
    coluna->addWidget(_fechadoAviso, 1);
}

// Returns the notice without a parent; the caller must place it in a layout, which then takes it
// over.
QWidget* VisualizadorDeMidia::_aviso(const QString& icone, const QString& texto, bool comAbrirCom) {
    auto* aviso = new QWidget;
    aviso->setObjectName(u"visualizador-midia-aviso"_s);
    auto* col = new QVBoxLayout(aviso);
    col->addStretch();
    auto* desenho = new QLabel;
    desenho->setPixmap(recursos::iconeDaInterface(icone, QColor(255, 255, 255, 110)).pixmap(64, 64));
    col->addWidget(desenho, 0, Qt::AlignHCenter);
    auto* rotulo = textoBranco(texto);
    rotulo->setObjectName(u"visualizador-midia-aviso-texto"_s);
    rotulo->setAlignment(Qt::AlignHCenter);
    rotulo->setWordWrap(true);
    col->addWidget(rotulo);
    if (comAbrirCom) {
        auto* abrir = componentes::botao(idioma::t(u"Abrir com…"_s), "preenchido");
        abrir->setObjectName(u"visualizador-midia-abrir-com-central"_s);
        connect(abrir, &QPushButton::clicked, this,
                [this] { assincrono::soltar(abrirCom(), u"[visualizador-midia]"_s); });
        col->addWidget(abrir, 0, Qt::AlignHCenter);
    }
    col->addStretch();
    return aviso;
}

// Brings the frame in line with _atual and starts a new page. It rebuilds the strip and the page
// from scratch, so it suits a change of item or of validity and not a mere resize.
void VisualizadorDeMidia::_mostrar() {
    const bool varias = _itens.size() > 1;
    if (_fechado) {
        for (QWidget* w : std::initializer_list<QWidget*>{_barra, _anterior, _proximo, _corpo, _tira})
            w->hide();
        _fechadoAviso->show();
        return;
    }
    _fechadoAviso->hide();
    const MidiaVisualizavel& item = _itens.at(_atual);
    _icone->setPixmap(recursos::iconeDaInterface(iconeDo(item.tipo()), Qt::white).pixmap(20, 20));
    _nome->setText(item.nome);
    _nome->setToolTip(texto_literal::dicaLiteral(item.nome));
    _posicao->setVisible(varias);
    _posicao->setText(QString::number(_atual + 1) + u'/' + QString::number(_itens.size()));
    // resizeEvent repeats this same width limit; the two must be changed together.
    const bool largo = width() >= 720;
    _acoes->setVisible(largo);
    _menu->setVisible(!largo);
    for (auto* b : _acoes->findChildren<QToolButton*>())
        b->setVisible(!b->property("soImagem").toBool() || item.tipo() == TipoDeMidia::imagem);
    _anterior->setVisible(varias && _atual > 0);
    _proximo->setVisible(varias && _atual < _itens.size() - 1);

    // The strip: one tile per item.
    _tira->setVisible(varias);
    if (varias) {
        auto* faixa = new QWidget;
        auto* linha = new QHBoxLayout(faixa);
        linha->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
        linha->setSpacing(tema::espaco::xs);
        linha->addStretch();
        for (int i = 0; i < _itens.size(); ++i) {
            const bool aqui = i == _atual;
            auto* t = new QToolButton;
            t->setObjectName(u"visualizador-midia-miniatura-"_s + QString::number(i));
            t->setFixedSize(56, 64);
            t->setIcon(recursos::iconeDaInterface(iconeDo(_itens[i].tipo()),
                                                  QColor(255, 255, 255, aqui ? 255 : 130)));
            t->setIconSize(QSize(24, 24));
            t->setToolTip(texto_literal::dicaLiteral(_itens[i].nome));
            t->setCursor(Qt::PointingHandCursor);
            t->setFocusPolicy(Qt::NoFocus);
            t->setStyleSheet(
                aqui
                    ? u"QToolButton { background: rgba(255,255,255,0.10); border: 2px solid white; border-radius: 8px; }"_s
                    : u"QToolButton { background: rgba(255,255,255,0.04); border: 1px solid rgba(255,255,255,0.25); border-radius: 8px; }"_s);
            // The step is worked out at the click, not when the tile is made: on item 1, tile 4
            // calls ir(3).
            connect(t, &QToolButton::clicked, this, [this, i] { ir(i - _atual); });
            linha->addWidget(t);
        }
        linha->addStretch();
        // The strip in place may hold the tile being clicked: it goes after this event.
        if (QWidget* velha = _tira->takeWidget()) velha->deleteLater();
        _tira->setWidget(faixa);
        _tira->setWidgetResizable(true);
    }

    // The old page leaves the layout now but is destroyed later, from the event loop, so a handler
    // still running in one of its widgets can finish.
    if (_pagina) {
        _colunaDoCorpo->removeWidget(_pagina);
        _pagina->hide();
        _pagina->deleteLater();
    }
    _pagina = new QWidget;
    _pagina->setObjectName(u"visualizador-midia-pagina-"_s + QString::number(_atual));
    auto* col = new QVBoxLayout(_pagina);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(componentes::girador(32, 3), 0, Qt::AlignCenter);
    _colunaDoCorpo->addWidget(_pagina);
    _pagina->show();
    // The label belonged to the old page. Clearing it here keeps _mostrarImagem, which runs on
    // resize and zoom, from using it after it is deleted.
    _rotuloDaImagem = nullptr;
    _imagem.reset();
    // The new number outdates pages still loading. This comes last because a file that is already
    // loaded lets _montarPagina replace the spinner before this call returns.
    assincrono::soltar(_montarPagina(_atual, ++_geracao), u"[visualizador-midia]"_s);
}

// Turns the spinner page into the content of one item. The geracao it receives is the number of
// its own _mostrar call; if _geracao has moved on after a wait, another page has taken its place.
QCoro::Task<> VisualizadorDeMidia::_montarPagina(int indice, quint64 geracao) {
    QPointer<VisualizadorDeMidia> eu = this;
    std::optional<QString> arquivo;
    try {
        QFuture<std::optional<QString>> carregando = _arquivoDe(indice);
        arquivo = co_await carregando;
    } catch (...) {
        arquivo.reset();
    }
    // The pointer is tested first, since the other conditions read members of a viewer that may be
    // gone.
    if (!eu || geracao != _geracao || !_vale() || !_pagina) co_return;
    const MidiaVisualizavel item = _itens.at(indice);
    QWidget* conteudo = nullptr;
    auto abrirCom = [this] { assincrono::soltar(this->abrirCom(), u"[visualizador-midia]"_s); };
    if (!arquivo) {
        conteudo = _aviso(u"nuvem"_s, idioma::t(u"Não consegui abrir o arquivo"_s), false);
    } else {
        switch (item.tipo()) {
        case TipoDeMidia::imagem: {
            QImage imagem(*arquivo);
            if (imagem.isNull()) {
                conteudo = _aviso(u"imagemRiscada"_s, idioma::t(u"Não consegui abrir o arquivo"_s), false);
                break;
            }
            // Keeps the full-size image, so each zoom scales from the original and not from an
            // earlier reduction.
            _imagem = imagem;
            auto* area = new QScrollArea;
            area->setObjectName(u"visualizador-midia-imagem"_s);
            area->setFrameShape(QFrame::NoFrame);
            area->setAlignment(Qt::AlignCenter);
            area->setStyleSheet(u"QScrollArea, QScrollArea > QWidget { background: transparent; }"_s);
            _rotuloDaImagem = new QLabel;
            _rotuloDaImagem->setAlignment(Qt::AlignCenter);
            _rotuloDaImagem->setStyleSheet(u"background: transparent;"_s);
            area->setWidget(_rotuloDaImagem);
            // The label fills the view while the picture is smaller, which centres it, and grows
            // with the pixmap when zoomed, so the area scrolls.
            area->setWidgetResizable(true);
            conteudo = area;
            break;
        }
        case TipoDeMidia::pdf:
            conteudo = new PaginasPdf(*arquivo, abrirCom);
            break;
        case TipoDeMidia::texto: {
            const QString caminho = *arquivo;
            auto ler = [caminho] { return visualizador_midia::lerTextoParaTeste(caminho); };
            QFuture<QString> lendo = QtConcurrent::run(ler);
            const QString texto = co_await lendo;
            // Reading the text was a second wait, so the whole check is repeated before a widget
            // is made.
            if (!eu || geracao != _geracao || !_vale() || !_pagina) co_return;
            auto* leitor = new QPlainTextEdit;
            leitor->setObjectName(u"visualizador-midia-texto"_s);
            leitor->setReadOnly(true);
            leitor->setPlainText(texto);
            leitor->setMaximumWidth(900);
            leitor->setStyleSheet(
                u"QPlainTextEdit { background: rgba(255,255,255,0.06); color: white; border: none; "
                u"border-radius: 10px; padding: 12px; font-family: '"_s +
                tema::familiaMonoespacada() + u"'; font-size: 13px; }"_s);
            conteudo = leitor;
            break;
        }
        case TipoDeMidia::video: {
            // The application's one video player; a video it cannot prepare goes to the system's.
            auto* caixa = new QWidget;
            auto* col = new QVBoxLayout(caixa);
            col->setContentsMargins(0, 0, 0, 0);
            // It starts playing as soon as it is prepared, with the page's playback bar under it.
            auto* reprodutor = new ReprodutorDoVideo(*arquivo, 16.0 / 9.0, false);
            reprodutor->setObjectName(u"visualizador-midia-video"_s);
            reprodutor->semControlesNoQuadro();
            col->addWidget(reprodutor, 1);
            auto* controles = new ControlesDeReproducao;
            // Hidden until the player is ready, since there is no duration to show before that.
            controles->hide();
            col->addWidget(controles);
            connect(controles, &ControlesDeReproducao::alternar, reprodutor, &ReprodutorDoVideo::tocar);
            connect(controles, &ControlesDeReproducao::buscar, reprodutor, &ReprodutorDoVideo::irParaFracao);
            connect(reprodutor, &ReprodutorDoVideo::andamentoMudou, controles, [reprodutor, controles] {
                controles->definir(reprodutor->tocando(), reprodutor->posicaoMs(), reprodutor->duracaoMs());
            });
            // The connection below has the viewer as its context, and the viewer outlives this
            // page. The guarded pointer lets the handler see that the page has gone.
            QPointer<QWidget> alvo = caixa;
            connect(reprodutor, &ReprodutorDoVideo::estadoMudou, this, [this, alvo, reprodutor, controles] {
                if (!alvo) return;
                if (reprodutor->pronto()) {
                    controles->definir(false, reprodutor->posicaoMs(), reprodutor->duracaoMs());
                    controles->show();
                    // The state can change more than once. tocar is also what the controls'
                    // alternar signal runs, so it is called here just when nothing is playing.
                    if (!reprodutor->tocando()) reprodutor->tocar();
                    return;
                }
                // States that are neither ready nor failed leave the page as it is.
                if (!reprodutor->falhou()) return;
                reprodutor->hide();
                controles->hide();
                auto* aviso =
                    _aviso(u"filme"_s, idioma::t(u"O vídeo abre no reprodutor do sistema."_s), false);
                auto* tocar = componentes::botao(idioma::t(u"Reproduzir"_s), "preenchido");
                tocar->setObjectName(u"visualizador-midia-video-sistema"_s);
                tocar->setIcon(recursos::iconeDaInterface(u"play"_s, tema::atual().cores().naPrimaria));
                connect(tocar, &QPushButton::clicked, this,
                        [this] { assincrono::soltar(this->abrirCom(), u"[visualizador-midia]"_s); });
                aviso->layout()->addWidget(tocar);
                aviso->layout()->setAlignment(tocar, Qt::AlignHCenter);
                alvo->layout()->addWidget(aviso);
                aviso->show();
            });
            conteudo = caixa;
            break;
        }
        case TipoDeMidia::audio:
            conteudo = new PaginaDeAudio(*arquivo, item.mime);
            break;
        case TipoDeMidia::documento:
            conteudo =
                _aviso(u"documento"_s,
                       item.nome + u'\n' + idioma::t(u"Sem prévia para este tipo de arquivo."_s), true);
            break;
        }
    }
    QLayout* col = _pagina->layout();
    // takeAt removes the entry from the layout without deleting its widget, so the spinner and its
    // layout item are deleted separately. It returns null once the layout is empty, which ends the
    // loop.
    while (QLayoutItem* velho = col->takeAt(0)) {
        delete velho->widget();
        delete velho;
    }
    col->addWidget(conteudo);
    conteudo->show();
    // _rotuloDaImagem was cleared by _mostrar, so it is set here when this page has just decoded
    // an image.
    if (_rotuloDaImagem) _mostrarImagem();
    // Sent for failure notices as well as content, but not for a page that was dropped as out of
    // date.
    Q_EMIT paginaPronta();
}

// Draws the kept image at the current size and zoom. It does nothing on pages that are not images,
// so the zoom and resize handlers can call it freely.
void VisualizadorDeMidia::_mostrarImagem() {
    if (!_rotuloDaImagem || !_imagem) return;
    // Before the layout has given the body a size, 640x480 stands in for it; a later resize fits
    // the image again.
    const QSize caixa = _corpo->size().isEmpty() ? QSize(640, 480) : _corpo->size();
    // Fitted down to the page, never blown up past its own size; the zoom works from there.
    const bool cabe = _imagem->width() <= caixa.width() && _imagem->height() <= caixa.height();
    // In a 1000x800 body, a 2000x1000 image gets a base of 1000x500, and a zoom of 1.5 shows it at
    // 1500x750. A 300x200 image keeps its size as the base.
    const QSize base = cabe ? _imagem->size() : _imagem->size().scaled(caixa, Qt::KeepAspectRatio);
    const QImage vista = cabe && _escala == 1.0
                             ? *_imagem
                             : _imagem->scaled(base * _escala, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    _rotuloDaImagem->setPixmap(QPixmap::fromImage(vista));
}

// Gives the page and the actions one shared load per item. The future stays stored whatever its
// result, so an item that failed is not fetched again by this viewer.
QFuture<std::optional<QString>> VisualizadorDeMidia::_arquivoDe(int indice) {
    if (const auto it = _arquivos.constFind(indice); it != _arquivos.cend()) return *it;
    auto promessa = std::make_shared<QPromise<std::optional<QString>>>();
    promessa->start();
    QFuture<std::optional<QString>> futuro = promessa->future();
    // Stored before the load starts, so a second request made meanwhile finds this future instead
    // of starting another load.
    _arquivos.insert(indice, futuro);
    _carregamentos[indice] += 1;
    auto carregar = _itens.at(indice).carregar;
    QPointer<VisualizadorDeMidia> eu = this;
    auto rodar = [](decltype(carregar) c, std::shared_ptr<QPromise<std::optional<QString>>> p,
                    QPointer<VisualizadorDeMidia> dono) -> QCoro::Task<> {
        // The loader, promise and viewer pointer are parameters, so they live in the coroutine's
        // frame; the loader's own captures therefore last through the wait.
        std::optional<QString> r;
        try {
            // An item without a loader gives none, the same as a failed one.
            if (c) r = co_await c();
        } catch (...) {
            r.reset();
        }
        // A file that arrives for a viewer no longer valid is not given.
        if (!dono || !dono->_vale()) r.reset();
        // Reached after a failure too, and without needing the viewer, so coroutines waiting on
        // the future are released in both cases.
        p->addResult(r);
        p->finish();
    };
    assincrono::soltar(rodar(std::move(carregar), promessa, eu), u"[visualizador-midia]"_s);
    return futuro;
}

// Common first step of copying, downloading, sharing and opening. It reports a failed load itself,
// so its callers just return on none. If the viewer is gone, invalid or hidden, it gives none
// without a notice.
QCoro::Task<std::optional<QString>> VisualizadorDeMidia::_arquivoAtual() {
    QPointer<VisualizadorDeMidia> eu = this;
    // The index is read before the wait, so moving to another item meanwhile does not change which
    // file is delivered.
    QFuture<std::optional<QString>> carregando = _arquivoDe(_atual);
    std::optional<QString> arquivo = co_await carregando;
    if (!eu || !_vale() || !isVisible()) co_return std::nullopt;
    if (!arquivo) {
        _avisar(idioma::t(u"Não consegui abrir o arquivo"_s));
        co_return std::nullopt;
    }
    co_return arquivo;
}

void VisualizadorDeMidia::_avisar(const QString& texto) {
    if (isVisible()) AvisoNoTopo::avisarNoTopo(this, texto);
}

// Moves by d places and stops at the ends: on the last of three items, ir(1) clamps back to 2 and
// returns without rebuilding the page.
void VisualizadorDeMidia::ir(int d) {
    if (_fechado || _itens.isEmpty()) return;
    const int alvo = std::clamp(_atual + d, 0, int(_itens.size()) - 1);
    if (alvo == _atual) return;
    // Zoom belongs to one item. It is reset before _mostrar, so the next image is drawn fitted.
    _escala = 1.0;
    _atual = alvo;
    _mostrar();
}

// Keeps the zoom between 1 and 6 times the fitted size: from 5.0625, another 1.5 would give about
// 7.59 and is held at 6.
void VisualizadorDeMidia::ampliar(double fator) {
    if (_fechado) return;
    _escala = std::clamp(_escala * fator, 1.0, 6.0);
    _mostrarImagem();
}

QCoro::Task<> VisualizadorDeMidia::copiar() {
    QPointer<VisualizadorDeMidia> eu = this;
    // Taken before the wait, so that the type goes with the file requested and not with an item
    // chosen meanwhile. The other actions do the same.
    const MidiaVisualizavel item = _itens.value(_atual);
    const std::optional<QString> arquivo = co_await _arquivoAtual();
    if (!eu || !arquivo) co_return;
    if (item.tipo() == TipoDeMidia::imagem) {
        // Read again from the file instead of using _imagem, which follows the page on screen and
        // may belong to another item by now. The copy is full size whatever the zoom.
        const QImage imagem(*arquivo);
        if (imagem.isNull()) {
            _avisar(idioma::t(u"Não consegui copiar o arquivo"_s));
            co_return;
        }
        QApplication::clipboard()->setImage(imagem);
    } else {
        auto* dados = new QMimeData;
        dados->setUrls({QUrl::fromLocalFile(*arquivo)});
        // The clipboard takes ownership of the data object. What goes in is the file's URL, so a
        // paste refers to the file and not to its contents.
        QApplication::clipboard()->setMimeData(dados);
    }
    _avisar(idioma::t(u"Copiado"_s));
}

QCoro::Task<> VisualizadorDeMidia::baixar() {
    QPointer<VisualizadorDeMidia> eu = this;
    const MidiaVisualizavel item = _itens.value(_atual);
    const std::optional<QString> arquivo = co_await _arquivoAtual();
    if (!eu || !arquivo) co_return;
    const SessaoDaConta* s = &_sessaoDaConta;
    // Computes the key anew whenever it is called, so the download can notice an account change
    // during its own waits. It captures the session and not the viewer, so it stays usable if the
    // viewer closes first.
    std::function<QString()> chave = [s] { return visualizador_midia::_sessao(*s); };
    const QString caminho = *arquivo;
    co_await visualizador_de_imagens::baixarArquivoNaSessao(this, caminho, item.mime, item.nome,
                                                            std::move(chave));
}

// Same steps as baixar: item first, then the file, then a key function tied to the session instead
// of the viewer.
QCoro::Task<> VisualizadorDeMidia::compartilhar() {
    QPointer<VisualizadorDeMidia> eu = this;
    const MidiaVisualizavel item = _itens.value(_atual);
    const std::optional<QString> arquivo = co_await _arquivoAtual();
    if (!eu || !arquivo) co_return;
    const SessaoDaConta* s = &_sessaoDaConta;
    std::function<QString()> chave = [s] { return visualizador_midia::_sessao(*s); };
    const QString caminho = *arquivo;
    co_await visualizador_de_imagens::compartilharArquivoNaSessao(this, caminho, item.mime, item.nome,
                                                                  std::move(chave));
}

QCoro::Task<> VisualizadorDeMidia::abrirCom() {
    const MidiaVisualizavel item = _itens.value(_atual);
    // Tested before the file is requested, so a refused item does not start a load from here.
    if (visualizador_midia::extensaoExecutavel(item.nome)) {
        _avisar(
            idioma::t(u"Este tipo de arquivo não abre aqui por segurança. Baixe se confiar na origem."_s));
        co_return;
    }
    QPointer<VisualizadorDeMidia> eu = this;
    const std::optional<QString> arquivo = co_await _arquivoAtual();
    if (!eu || !arquivo) co_return;
    // The system can turn the request down; that is reported with the same notice as a failed
    // load.
    if (!abrir_externo::abrir(QUrl::fromLocalFile(*arquivo)))
        _avisar(idioma::t(u"Não consegui abrir o arquivo"_s));
}

// Sends fechou once, hides at once and leaves the deletion to the event loop, because the call
// usually comes from one of the viewer's own buttons or from its key handler. The destructor then
// finds _avisouFim set and stays silent.
void VisualizadorDeMidia::fechar() {
    if (!_avisouFim) {
        _avisouFim = true;
        Q_EMIT fechou();
    }
    hide();
    deleteLater();
}

bool VisualizadorDeMidia::eventFilter(QObject* objeto, QEvent* evento) {
    // Follows the window as it resizes, still leaving the title bar uncovered. The event is passed
    // on, so the window handles it as usual.
    if (objeto == parentWidget() && evento->type() == QEvent::Resize)
        setGeometry(LumoraTitleBar::areaSobABarra(parentWidget()));
    return QWidget::eventFilter(objeto, evento);
}

void VisualizadorDeMidia::keyPressEvent(QKeyEvent* evento) {
    switch (evento->key()) {
    case Qt::Key_Left:
        ir(-1);
        break;
    case Qt::Key_Right:
        ir(1);
        break;
    // On many keyboards plus is the shifted equals key, so both enlarge without the need for
    // Shift.
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        ampliar(1.5);
        break;
    case Qt::Key_Minus:
        ampliar(2.0 / 3.0);
        break;
    case Qt::Key_Escape:
        fechar();
        break;
    default:
        // Other keys go to the base class, which leaves them unaccepted so they can travel on to
        // the parent; returning here skips the accept below.
        QWidget::keyPressEvent(evento);
        return;
    }
    evento->accept();
}

// Updates what depends on size and leaves the page in place. Calling _mostrar here would rebuild
// it, restarting a video or losing the scroll position.
void VisualizadorDeMidia::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // While the account notice is up the bar is hidden as a whole, so there is nothing to
    // rearrange.
    if (_fechado) return;
    const bool largo = width() >= 720;
    _acoes->setVisible(largo);
    _menu->setVisible(!largo);
    _mostrarImagem();
}

void VisualizadorDeMidia::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An alpha of 221 out of 255 (0.87 rounded down) darkens the window beneath while letting it
    // show through faintly.
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.87)));
}
