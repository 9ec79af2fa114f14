/*
 * Shows the files changed in a turn and lets a person accept or undo them by file, by hunk or
 * together. mostrarRevisaoDeCodigo opens a panel with a DialogoDeRevisao, which owns the list, the
 * selection and the busy flag and builds one ArquivoEmRevisao for the selected file. That view
 * loads the diff through OperacoesDaRevisao and lays it out as CartaoDoTrecho cards, whose pages
 * LinhasDoTrecho paints. File and hunk actions go back through the dialog's _individual, which
 * then replaces the view so the file is loaded again. Coroutines here hold a QPointer and check it
 * after a wait, since widgets can go meanwhile.
 */
#include "ui/arquivos/revisao_codigo.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/documentos/previa.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/previa_page.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/conta/dialogos_da_conta.h"
#include "ui/revisao_codigo/fluxo_git_guiado.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Paths, diff lines and tool texts come from outside: always plain text.
QLabel* rotulo(const QString& texto, const QColor& cor, tema::Papel papel = tema::Papel::corpo,
               bool negrito = false) {
    return componentes::textoSimples(texto, papel, cor, negrito);
}

// Turns a caught exception into text for the person by throwing it again and letting the handlers
// sort it by type. The pointer must not be null, as rethrowing a null one is undefined; callers
// pass std::current_exception() from a handler or test the pointer first. What is not a
// std::exception gets the general sentence.
QString mensagemDe(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return idioma::t(u"Não foi possível concluir esta ação. Tente de novo."_s);
    }
}

// The id becomes the object name, which is more than a label: ArquivoEmRevisao::_ajustarBotoes
// picks the enabling rule by it, and carregarVista uses it to give the keyboard back to the same
// button in a new view.
QPushButton* botao(const QString& id, const QString& texto, const char* papel = nullptr) {
    auto* b = componentes::botao(texto, papel);
    b->setObjectName(id);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Takes the words returned by tipoDoArquivoParaTeste; a word other than "novo" or "removido" falls
// to the edit icon.
QString iconeDoTipo(const QString& tipo) {
    return tipo == u"novo" ? u"adicionar"_s : tipo == u"removido" ? u"lixeira"_s : u"editar"_s;
}

} // namespace

// ---- Helpers

QString revisao_codigo::_base(const QString& caminho) {
    const QStringList pedacos = caminho.split(QRegularExpression(uR"([/\\])"_s), Qt::SkipEmptyParts);
    return pedacos.isEmpty() ? caminho : pedacos.last();
}

QString revisao_codigo::_pasta(const QString& caminho) {
    // Cuts the base name off the end and keeps the separator: "src/ui/a.cpp" loses 5 characters
    // and gives "src/ui/". A path with no folder, such as "a.cpp", has nothing to cut and is
    // returned whole, so the second line of its row repeats the name.
    const QString base = _base(caminho);
    return base.size() < caminho.size() ? caminho.chopped(base.size()) : caminho;
}

QString revisao_codigo::tipoDoArquivoParaTeste(const ArquivoDoCheckpoint& a) {
    // The order decides: a file that did not exist before the turn is "novo" even when its later
    // hash is "-". That mark means "removido" just for a file that was there before. The words
    // returned also end up in the object names of the list icons.
    if (!a.existia) return u"novo"_s;
    if (a.hashDepois == u"-") return u"removido"_s;
    return u"editado"_s;
}

int revisao_codigo::larguraDoDialogo(int janela) {
    // Below 720 the dialog takes the full window width. From there it takes nine tenths, held
    // between 720 and 1320: a window of 750 gives 675, raised to 720; 1000 gives 900; 1600 gives
    // 1440, lowered to 1320. DialogoDeRevisao::resizeEvent switches to the narrow layout at the
    // same 720, so the two numbers go together.
    if (janela < 720) return janela;
    return std::clamp(int(janela * 0.9), 720, 1320);
}

QString revisao_codigo::bytesParaTeste(qint64 bytes) {
    // A point as the decimal separator in every language, as the sizes of a diff read.
    if (bytes < 1024) return QString::number(bytes) + u" B"_s;
    // Units are steps of 1024 with one decimal: 1023 stays "1023 B", 1536 becomes "1.5 KB" and
    // 1572864 becomes "1.5 MB". QString::number ignores the locale, which is what keeps the
    // decimal point.
    if (bytes >= 1'048'576) return QString::number(double(bytes) / 1'048'576.0, 'f', 1) + u" MB"_s;
    return QString::number(double(bytes) / 1024.0, 'f', 1) + u" KB"_s;
}

int revisao_codigo::paginasDoTrecho(qsizetype linhas) {
    // Rounds up by adding one less than the page size. If a page held 200 lines, 450 would give
    // 649 / 200 = 3 pages and 400 would give 599 / 200 = 2. The lower clamp gives an empty hunk
    // one page, so the "page - 1" sums in CartaoDoTrecho stay at zero or above. The upper clamp
    // limits how far paging reaches: lines past the last allowed page are not shown.
    const qsizetype paginas = (linhas + kLinhasPorPagina - 1) / kLinhasPorPagina;
    return int(std::clamp<qsizetype>(paginas, 1, kMaximoDePaginas));
}

QString revisao_codigo::textoDaLinha(const LinhaDoDiff& l) {
    // A side without a number gets four blanks, so the columns stay aligned in the monospaced
    // font: an added line numbered 7 shows a blank old column and then 7 padded to four places. A
    // number of five digits is not cut; it pushes the rest of its row one place to the right.
    const auto numero = [](const std::optional<int>& n) {
        return n ? QString::number(*n).rightJustified(4, u' ') : QString(4, u' ');
    };
    // The sign tells the kind of line without colour. Moved lines carry an arrow before the sign,
    // so their text starts one column further right than that of the other kinds.
    const QString marca = l.tipo == TipoLinhaDoDiff::contexto     ? u" "_s
                          : l.tipo == TipoLinhaDoDiff::adicionada ? u"+"_s
                          : l.tipo == TipoLinhaDoDiff::removida   ? u"-"_s
                          : l.tipo == TipoLinhaDoDiff::movidaDe   ? u"↔-"_s
                                                                  : u"↔+"_s;
    return numero(l.numeroAntigo) + u' ' + numero(l.numeroNovo) + u' ' + marca + u' ' + l.texto;
}

bool revisao_codigo::trechoAceito(const ArquivoDoCheckpoint& arquivo, const HunkDoDiff& hunk) {
    // A hunk counts as accepted in two ways: the whole file was accepted, whatever its own list of
    // hunks says, or the key of this hunk is in that list. CartaoDoTrecho then shows a mark in
    // place of the accept button.
    return arquivo.revisao == u"aceita" ||
           arquivo.trechosAceitos.contains(RevisaoDoCheckpoint::chaveDoTrecho(hunk));
}

namespace {

// `texto` as a Markdown code span: nothing inside one is read as a link, a mention, an issue
// reference, emphasis or HTML. The fence is one backtick longer than the longest run of
// backticks inside, and a text that starts or ends with one is padded, so no backtick of the
// text can close the span.
QString spanDeCodigo(const QString& texto) {
    // `corrida` counts the backticks in a row up to the current character and falls to 0 at
    // another character; `maior` keeps the highest count. For a``b` the counts are 0, 1, 2, 0, 1,
    // so the fence has three backticks, and the backtick at the end adds the padding. The text
    // must not be empty: two fences with nothing between them are not a code span, and the callers
    // rule that case out beforehand.
    qsizetype maior = 0, corrida = 0;
    for (const QChar ch : texto) {
        corrida = ch == u'`' ? corrida + 1 : 0;
        maior = std::max(maior, corrida);
    }
    const QString cerca(maior + 1, u'`');
    const bool folga = texto.startsWith(u'`') || texto.endsWith(u'`');
    return cerca + (folga ? u" "_s : QString()) + texto + (folga ? u" "_s : QString()) + cerca;
}

} // namespace

QString revisao_codigo::_textoSeguro(const QString& texto) {
    // Each run of line breaks becomes one space, because the result goes into a single Markdown
    // list item and a break would end the line it sits on. The pattern is static, so it is
    // compiled once and not on every call.
    static const QRegularExpression quebras(uR"([\r\n]+)"_s);
    QString t = texto;
    t.replace(quebras, u" "_s);
    // The redactor runs last, on the joined and trimmed text, so its output is what leaves here.
    // An input of blanks and breaks reaches it as an empty string.
    return RedatorDeSegredos::sanitizarDiagnostico(t.trimmed());
}

QString revisao_codigo::evidenciasMarkdownParaTeste(const QList<AcaoDaIa>& acoes,
                                                    const QList<ArquivoDoCheckpoint>& arquivos,
                                                    const std::optional<ExecucaoDaTarefa>& execucao) {
    // Files listed in the checkpoint but not changed are left out of both the count and the list
    // of names.
    QList<ArquivoDoCheckpoint> alterados;
    for (const ArquivoDoCheckpoint& a : arquivos)
        if (a.mudou()) alterados << a;
    // Cleans the texts and stops once `maximo` of them are kept. Blank ones are skipped before the
    // count, so they do not use up places: with a limit of 2, the texts "a", blank, "b", "c" give
    // "a" and "b".
    const auto seguros = [](const QStringList& textos, int maximo) {
        QStringList r;
        for (const QString& t : textos) {
            const QString s = _textoSeguro(t);
            if (s.isEmpty()) continue;
            r << s;
            if (r.size() == maximo) break;
        }
        return r;
    };
    const QStringList verificacoes =
        execucao ? seguros(execucao->evidencias(), kVerificacoesNasEvidencias) : QStringList();
    const QStringList pendencias =
        execucao ? seguros(execucao->pendencias(), kPendenciasNasEvidencias) : QStringList();
    int falhas = 0;
    for (const AcaoDaIa& a : acoes)
        if (!a.ok()) ++falhas;
    // Stays empty when the turn has no task execution. The state line below is then written
    // without a code span, since spanDeCodigo needs a text that is not empty.
    const QString etapa = execucao ? _textoSeguro(execucao->etapaEfetiva()) : QString();

    // The fixed texts stay in Portuguese: the comment is the project's record, whatever the
    // language of the person's interface. Every text taken from the turn goes inside a code span.
    QString md;
    const auto linha = [&md](const QString& l) { md += l + u'\n'; };
    linha(u"## Evidências do Lumora"_s);
    linha(QString());
    linha(u"- Estado: "_s + (etapa.isEmpty() ? QString() : spanDeCodigo(etapa)));
    // The number is the full count of changed files, while the section below names at most
    // kArquivosNasEvidencias of them; the two may differ on a large change.
    linha(u"- Arquivos alterados: "_s + QString::number(alterados.size()));
    linha(u"- Ações executadas: "_s + QString::number(acoes.size()) + u" ("_s + QString::number(falhas) +
          u" falharam)"_s);
    if (!alterados.isEmpty()) {
        linha(QString());
        linha(u"### Arquivos"_s);
        linha(QString());
        for (qsizetype i = 0; i < alterados.size() && i < kArquivosNasEvidencias; ++i) {
            // The base name alone goes in, so the folders of the person's computer stay out of the
            // comment. A name that cleans down to nothing shows as "?" to keep its place in the
            // list.
            const QString base = _textoSeguro(_base(alterados[i].caminho));
            linha(u"- "_s + spanDeCodigo(base.isEmpty() ? u"?"_s : base));
        }
    }
    if (!verificacoes.isEmpty()) {
        linha(QString());
        linha(u"### Verificações"_s);
        linha(QString());
        for (const QString& v : verificacoes)
            linha(u"- "_s + spanDeCodigo(v));
    }
    if (!pendencias.isEmpty()) {
        linha(QString());
        linha(u"### Pendências"_s);
        linha(QString());
        for (const QString& p : pendencias)
            linha(u"- "_s + spanDeCodigo(p));
    }
    linha(QString());
    linha(u"_Gerado pelo Lumora após confirmação da pessoa._"_s);
    if (md.size() > kTamanhoDasEvidencias) {
        // The size is above the limit here, so both the character before the cut and the one after
        // it exist and can be read. Splitting a surrogate pair would leave half a character at the
        // end. The break and the ellipsis come on top, so a cut text can be two units longer than
        // kTamanhoDasEvidencias.
        qsizetype corte = kTamanhoDasEvidencias;
        // A surrogate pair stays whole: the cut moves before it.
        if (md.at(corte - 1).isHighSurrogate() && md.at(corte).isLowSurrogate()) --corte;
        md = md.left(corte) + u"\n…"_s;
    }
    return md;
}

std::function<QCoro::Task<bool>(QWidget*, QString, QString)>& revisao_codigo::perguntar() {
    // The function lives in a static and is handed out by reference, so assigning to the result
    // replaces the question for the whole process; a test can answer it without a dialog. The
    // lambda is a coroutine with no captures: its parameters are taken by value and kept in the
    // coroutine frame, so they outlast the wait, which captures kept in the closure would not.
    static std::function<QCoro::Task<bool>(QWidget*, QString, QString)> f =
        [](QWidget* contexto, QString titulo, QString texto) -> QCoro::Task<bool> {
        auto pergunta =
            dialogos_da_conta::confirmar(contexto, u"confirmacao-da-revisao"_s, titulo, texto,
                                         idioma::t(u"Cancelar"_s), idioma::t(u"Confirmar"_s), false);
        co_return co_await std::move(pergunta);
    };
    return f;
}

std::function<QCoro::Task<>(QWidget*, QString, QString)>& revisao_codigo::testarNoLumora() {
    // Replaceable in the same way as perguntar(). ArquivoEmRevisao::testarParaTeste calls it after
    // checking that the path is a file on this computer, and passes the base name as the title.
    static std::function<QCoro::Task<>(QWidget*, QString, QString)> f = [](QWidget* ancora, QString arquivo,
                                                                           QString titulo) -> QCoro::Task<> {
        auto t = previa_page::testarUriNoLumora(ancora, QUrl::fromLocalFile(arquivo), titulo, arquivo);
        co_await std::move(t);
    };
    return f;
}

std::function<QCoro::Task<>(QWidget*, QString)>& revisao_codigo::testarNoNavegador() {
    // The browser counterpart of testarNoLumora(), also replaceable. It takes no title, just the
    // widget to anchor to and the path, which is turned into a file URL here.
    static std::function<QCoro::Task<>(QWidget*, QString)> f = [](QWidget* ancora,
                                                                  QString arquivo) -> QCoro::Task<> {
        auto t =
            previa_page::testarUriNoNavegador(ancora, QUrl::fromLocalFile(arquivo), arquivo, false, false);
        co_await std::move(t);
    };
    return f;
}

// ---- The state badge

EstadoDaRevisao::EstadoDaRevisao(const QString& estado, QWidget* pai) : QLabel(pai) {
    setObjectName(u"estado-da-revisao"_s);
    setTextFormat(Qt::PlainText);
    // A pending file has no badge, but the label still exists with zero size, so a row of the list
    // is built the same way whatever the state. It also leaves before a tooltip or an accessible
    // name is set.
    if (estado == u"pendente") {
        setFixedSize(0, 0);
        return;
    }
    const tema::Cores& c = tema::atual().cores();
    // "aceita" gets the check in the primary colour; the other states share the undo icon and
    // differ by tooltip alone. A state that is neither "aceita" nor "rejeitada" reads as a partial
    // review.
    const bool aceita = estado == u"aceita";
    setPixmap(recursos::iconeDaInterface(aceita ? u"check"_s : u"desfazer"_s,
                                         aceita ? c.primaria : c.naSuperficieVariante)
                  .pixmap(16, 16));
    setFixedSize(18, 18);
    const QString dica = aceita                   ? idioma::t(u"Revisão aceita"_s)
                         : estado == u"rejeitada" ? idioma::t(u"Revisão recusada"_s)
                                                  : idioma::t(u"Revisão parcial"_s);
    setToolTip(dica);
    setAccessibleName(dica);
}

// ---- One page of a hunk's lines

namespace {

struct CoresDaLinha {
    QColor texto;
    QColor fundo; // transparent for context lines
};

CoresDaLinha coresDaLinha(TipoLinhaDoDiff tipo) {
    // Text and background come from one colour: the text at full strength, the background at 10 or
    // 12 % of it, so the row's tint stays readable under its own text. Both sides of a move share
    // a colour, and the sign from textoDaLinha tells them apart. Context lines leave the switch
    // and get a transparent background, which paintEvent takes as "do not fill".
    const bool escuro = tema::atual().escuro();
    const auto com = [](QColor cor, double alfa) {
        QColor fundo = cor;
        fundo.setAlphaF(alfa);
        return CoresDaLinha{cor, fundo};
    };
    switch (tipo) {
    case TipoLinhaDoDiff::adicionada:
        return com(QColor(escuro ? 0xFF6FCF97 : 0xFF1E7B45), 0.12);
    case TipoLinhaDoDiff::removida:
        return com(QColor(escuro ? 0xFFEB8686 : 0xFFB3261E), 0.12);
    case TipoLinhaDoDiff::movidaDe:
    case TipoLinhaDoDiff::movidaPara:
        return com(QColor(escuro ? 0xFF8AB4F8 : 0xFF315A9B), 0.10);
    case TipoLinhaDoDiff::contexto:
        break;
    }
    return {tema::atual().cores().naSuperficieVariante, Qt::transparent};
}

} // namespace

LinhasDoTrecho::LinhasDoTrecho(QWidget* pai) : QWidget(pai) {
    setObjectName(u"linhas-do-trecho"_s);
    _fonte = QFont(tema::familiaMonoespacada());
    // The size follows the text scale of the theme but stops at 8 pixels: a scale of 0.5 gives
    // 5.75, rounded to 6 and raised to 8. The widths in definir() and the row height are measured
    // with this same font, so it has to be set before them.
    _fonte.setPixelSize(std::max(8, qRound(11.5 * tema::atual().escalaTexto())));
    _fonte.setStyleHint(QFont::Monospace);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Context rows and the space around the lines are not filled, so Qt must paint what lies
    // behind first. Declared opaque, the widget would leave old pixels there.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

int LinhasDoTrecho::_alturaDaLinha() const {
    // Leaves about a third more than the font's height between rows. The lower limit of 1 matters
    // because paintEvent divides by this value.
    return std::max(1, qRound(QFontMetricsF(_fonte).height() * 1.35));
}

void LinhasDoTrecho::definir(QList<LinhaDoDiff> linhas) {
    _linhas = std::move(linhas);
    // _textos is rebuilt together with _linhas and must keep the same length, as paintEvent uses
    // one index for both. Building the texts here means painting and scrolling format nothing
    // again.
    _textos.clear();
    const QFontMetrics m(_fonte);
    int largura = 0;
    for (const LinhaDoDiff& l : _linhas) {
        _textos << revisao_codigo::textoDaLinha(l);
        largura = std::max(largura, m.horizontalAdvance(_textos.last()));
    }
    // Adds the left and right margins that paintEvent takes off when it draws, so the longest line
    // is not cut by its own padding.
    _larguraDoTexto = largura + 2 * tema::espaco::p;
    _medir();
    update();
}

void LinhasDoTrecho::ocupar(int largura) {
    // The card calls this on each resize. Leaving when the width is unchanged avoids measuring and
    // resizing the widget for nothing, for example when just the height moved.
    if (largura == _larguraDaArea) return;
    _larguraDaArea = largura;
    _medir();
}

void LinhasDoTrecho::_medir() {
    // At least 780 wide and at most 1600: a longer line is cut at the edge, never wrapped.
    _largura = std::clamp(std::max(_larguraDoTexto, _larguraDaArea), 780, 1600);
    updateGeometry();
    // The scroll area around this widget is not set to resize it, so the widget has to give itself
    // its new size; updateGeometry() alone would leave the old one.
    resize(sizeHint());
}

QStringList LinhasDoTrecho::textos() const {
    return _textos;
}

QSize LinhasDoTrecho::sizeHint() const {
    // Height is rows times row height plus one margin above and one below. paintEvent starts the
    // first row after that same top margin, so the two must change together.
    return {_largura, int(_linhas.size()) * _alturaDaLinha() + tema::espaco::xs * 2};
}

void LinhasDoTrecho::paintEvent(QPaintEvent* evento) {
    QPainter p(this);
    p.setFont(_fonte);
    const int altura = _alturaDaLinha();
    const QRect area = evento->rect();
    // Works out which rows the exposed area touches, so scrolling repaints a few rows and not the
    // page. With rows 20 high and a margin of 4, an area from 104 to 203 covers rows (104 - 4) /
    // 20 = 5 to (203 - 4) / 20 = 9. With no lines the last index is -1 and the loop does not run.
    const int primeira = std::max(0, (area.top() - tema::espaco::xs) / altura);
    const int ultima = std::min(int(_linhas.size()) - 1, (area.bottom() - tema::espaco::xs) / altura);
    for (int i = primeira; i <= ultima; ++i) {
        // The rectangle spans the widget's full width, so the tint covers the row past the end of
        // its text, while the text itself keeps the side margins.
        const QRect linha(0, tema::espaco::xs + i * altura, width(), altura);
        const CoresDaLinha cores = coresDaLinha(_linhas[i].tipo);
        if (cores.fundo.alpha() > 0) p.fillRect(linha, cores.fundo);
        p.setPen(cores.texto);
        p.drawText(linha.adjusted(tema::espaco::p, 0, -tema::espaco::p, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   _textos[i]);
    }
}

// ---- One hunk

CartaoDoTrecho::CartaoDoTrecho(HunkDoDiff hunk, bool desativado, bool aceito, std::function<void()> aceitar,
                               std::function<void()> rejeitar, QWidget* pai)
    : QFrame(pai), _hunk(std::move(hunk)) {
    const tema::Cores& c = tema::atual().cores();
    // The hunk's id makes the name distinct, and the style sheet below selects by it. Without the
    // selector the border and background would also reach the frames inside the card.
    setObjectName(u"trecho-"_s + QString::number(_hunk.id));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"_s.arg(
        objectName(), tema::css(c.containerMaisBaixo), tema::css(c.cartaoBorda),
        QString::number(tema::raio::pequeno)));
    // The page count is fixed here, as _hunk does not change during the card's life; a changed
    // file brings new cards with a new view.
    _paginas = revisao_codigo::paginasDoTrecho(_hunk.linhas.size());
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::p);
    col->setSpacing(tema::espaco::xs);

    auto* cab = new QHBoxLayout;
    cab->setSpacing(tema::espaco::xs);
    _abrir = new QToolButton;
    _abrir->setObjectName(u"abrir-trecho"_s);
    _abrir->setAutoRaise(true);
    _abrir->setCursor(Qt::PointingHandCursor);
    _abrir->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _abrir->setText(_hunk.cabecalho());
    _abrir->setAccessibleName(_hunk.cabecalho());
    QFont mono(tema::familiaMonoespacada());
    mono.setPixelSize(std::max(8, qRound(12 * tema::atual().escalaTexto())));
    _abrir->setFont(mono);
    _abrir->setStyleSheet(
        u"QToolButton { color: %1; border: none; background: transparent; padding: 2px 4px; }"
        u"QToolButton:focus { background: %2; border-radius: 6px; }"_s.arg(tema::css(c.naSuperficie),
                                                                           tema::css(c.foco)));
    // The header works as a switch: it hides or shows the body with the page left where it was, so
    // opening the card again returns to the same lines.
    connect(_abrir, &QToolButton::clicked, this, [this] { abrir(!_aberto); });
    cab->addWidget(_abrir, 1, Qt::AlignLeft);
    // Three cases: an accepted hunk shows a mark with no button, one that can be accepted shows
    // the button, and one without an accept operation shows neither. The reject button below stays
    // in the row in all three.
    if (aceito) {
        auto* marca = new QLabel;
        marca->setObjectName(u"trecho-aceito"_s);
        marca->setPixmap(recursos::iconeDaInterface(u"marcado"_s, c.primaria).pixmap(18, 18));
        marca->setToolTip(idioma::t(u"Trecho aceito"_s));
        marca->setAccessibleName(marca->toolTip());
        cab->addWidget(marca);
    } else if (aceitar) {
        auto* b = componentes::botaoDeIcone(u"check"_s, idioma::t(u"Aceitar trecho"_s));
        // ArquivoEmRevisao::_ajustarBotoes finds this button by its name and turns it off while an
        // action runs. The card itself does not follow the busy state after it is built.
        b->setObjectName(u"aceitar-trecho"_s);
        b->setAccessibleName(b->toolTip());
        b->setEnabled(!desativado);
        connect(b, &QToolButton::clicked, this, [aceitar] { aceitar(); });
        cab->addWidget(b);
    }
    auto* rej = componentes::botaoDeIcone(u"desfazer"_s, idioma::t(u"Rejeitar trecho"_s));
    rej->setObjectName(u"rejeitar-trecho"_s);
    rej->setAccessibleName(rej->toolTip());
    rej->setEnabled(!desativado && static_cast<bool>(rejeitar));
    // Calling an empty std::function throws, so the callback is tested at the click as well as
    // when the button is set up.
    connect(rej, &QToolButton::clicked, this, [rejeitar] {
        if (rejeitar) rejeitar();
    });
    cab->addWidget(rej);
    col->addLayout(cab);

    _corpo = new QWidget;
    _corpo->setObjectName(u"corpo-do-trecho"_s);
    auto* corpo = new QVBoxLayout(_corpo);
    corpo->setContentsMargins(0, 0, 0, 0);
    corpo->setSpacing(tema::espaco::xs);
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"rolagem-do-trecho"_s);
    rolagem->setFrameShape(QFrame::NoFrame);
    // LinhasDoTrecho picks its own width and may be wider than the area; if the scroll area
    // resized it, long lines could not be scrolled sideways.
    rolagem->setWidgetResizable(false);
    // As tall as the page: the card never takes more height than its lines.
    rolagem->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The area is given the full height of the page in _desenharPagina, so there is nothing to
    // scroll vertically. The outer list does that, and one vertical bar inside another is avoided.
    rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QColor fundo(tema::atual().escuro() ? 0xFF11151C : 0xFFF6F8FA);
    rolagem->setStyleSheet(u"QScrollArea { background: %1; border-radius: 6px; }"_s.arg(tema::css(fundo)));
    // The lines widget leaves context rows unpainted, so the viewport's own colour is what shows
    // behind them. It is set in the palette besides the style sheet, and automatic filling makes
    // the viewport paint it.
    rolagem->viewport()->setAutoFillBackground(true);
    QPalette pal = rolagem->viewport()->palette();
    pal.setColor(QPalette::Window, fundo);
    rolagem->viewport()->setPalette(pal);
    _linhas = new LinhasDoTrecho;
    rolagem->setWidget(_linhas);
    corpo->addWidget(rolagem);
    _rolagem = rolagem;

    _linhaDasPaginas = new QWidget;
    _linhaDasPaginas->setObjectName(u"paginas-do-trecho"_s);
    auto* pags = new QHBoxLayout(_linhaDasPaginas);
    pags->setContentsMargins(0, 0, 0, 0);
    pags->setSpacing(tema::espaco::xs);
    pags->addStretch(1);
    _rotuloDaPagina = rotulo(QString(), c.naSuperficieVariante, tema::Papel::legenda);
    _rotuloDaPagina->setObjectName(u"pagina-do-trecho"_s);
    pags->addWidget(_rotuloDaPagina);
    _anterior = componentes::botaoDeIcone(u"chevronDireita"_s, idioma::t(u"Página anterior"_s));
    _anterior->setObjectName(u"pagina-anterior"_s);
    _anterior->setAccessibleName(_anterior->toolTip());
    // The icon is the right-pointing chevron mirrored by a horizontal scale of -1, so both buttons
    // share one drawing.
    _anterior->setIcon(QIcon(_anterior->icon().pixmap(16, 16).transformed(QTransform().scale(-1, 1))));
    _proxima = componentes::botaoDeIcone(u"chevronDireita"_s, idioma::t(u"Próxima página"_s));
    _proxima->setObjectName(u"proxima-pagina"_s);
    _proxima->setAccessibleName(_proxima->toolTip());
    connect(_anterior, &QToolButton::clicked, this, [this] { irPara(_pagina - 1); });
    connect(_proxima, &QToolButton::clicked, this, [this] { irPara(_pagina + 1); });
    pags->addWidget(_anterior);
    pags->addWidget(_proxima);
    // A hunk that fits one page hides the whole row, label and buttons included. The widgets still
    // exist, so _desenharPagina can set them without asking.
    _linhaDasPaginas->setVisible(_paginas > 1);
    corpo->addWidget(_linhaDasPaginas);
    col->addWidget(_corpo);
    // Has to come last: it writes to the lines, the scroll area, the label and both buttons built
    // above.
    _desenharPagina();
}

void CartaoDoTrecho::resizeEvent(QResizeEvent* evento) {
    QFrame::resizeEvent(evento);
    // Passes on the width of the viewport, not of the card, as margins and frame take part of it.
    // The lines then widen to fill the area when their text is shorter.
    _linhas->ocupar(_rolagem->viewport()->width());
}

void CartaoDoTrecho::abrir(bool aberto) {
    _aberto = aberto;
    _corpo->setVisible(aberto);
}

void CartaoDoTrecho::irPara(int pagina) {
    // A page outside the range goes to the nearest one, so the buttons can pass _pagina - 1 or + 1
    // without a check. With 3 pages, asking for 3 gives 2; if that is the current page, nothing is
    // drawn again.
    const int alvo = std::clamp(pagina, 0, _paginas - 1);
    if (alvo == _pagina) return;
    _pagina = alvo;
    _desenharPagina();
}

void CartaoDoTrecho::_desenharPagina() {
    _pagina = std::min(_pagina, _paginas - 1);
    // Pages count from 0 and the end is exclusive. If a page held 200 lines, page 2 of a hunk of
    // 450 would start at 400 and end at min(600, 450) = 450, giving 50 lines. An empty hunk has
    // start and end at 0 and passes an empty list.
    const qsizetype inicio = qsizetype(_pagina) * revisao_codigo::kLinhasPorPagina;
    const qsizetype fim = std::min(inicio + revisao_codigo::kLinhasPorPagina, _hunk.linhas.size());
    _linhas->definir(inicio < fim ? _hunk.linhas.mid(inicio, fim - inicio) : QList<LinhaDoDiff>());
    // The area is as tall as the page's lines plus room for the horizontal bar.
    _rolagem->setFixedHeight(_linhas->sizeHint().height() +
                             _rolagem->horizontalScrollBar()->sizeHint().height());
    // The numbers go in after the translation, so a language can place them where it needs. The
    // page shown counts from 1 while _pagina counts from 0.
    _rotuloDaPagina->setText(idioma::t(u"Página {atual}/{total}"_s)
                                 .replace(u"{atual}"_s, QString::number(_pagina + 1))
                                 .replace(u"{total}"_s, QString::number(_paginas)));
    _anterior->setEnabled(_pagina > 0);
    _proxima->setEnabled(_pagina + 1 < _paginas);
}

// ---- One file

ArquivoEmRevisao::ArquivoEmRevisao(ArquivoDoCheckpoint arquivo, const OperacoesDaRevisao& operacoes,
                                   Individual individual, bool ocupado, QWidget* pai)
    : QWidget(pai), _arquivo(std::move(arquivo)), _operacoes(operacoes), _individual(std::move(individual)),
      _ocupadoDoDialogo(ocupado) {
    setObjectName(u"arquivo-em-revisao"_s);
    auto* externo = new QVBoxLayout(this);
    externo->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the area, so the cards are resized with the dialog and
    // CartaoDoTrecho::resizeEvent can hand the new width to the lines.
    rolagem->setWidgetResizable(true);
    auto* corpo = new QWidget;
    _coluna = new QVBoxLayout(corpo);
    _coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    _coluna->setSpacing(tema::espaco::p);
    rolagem->setWidget(corpo);
    externo->addWidget(rolagem);
    _rolagem = rolagem;
    // Two signals lead to more cards. A scroll changes the value; cards just laid out, or a taller
    // window, change the range. The second lets the list go on filling while the first cards are
    // shorter than the screen, when there is nothing to scroll yet.
    connect(rolagem->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _talvezMaisTrechos(); });
    connect(rolagem->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { _talvezMaisTrechos(); });
    _desenhar();
}

QCoro::Task<> ArquivoEmRevisao::carregar() {
    // The wait can outlive the view: choosing another file replaces it while the load still runs.
    // The members are touched after the wait just when this pointer still holds.
    QPointer<ArquivoEmRevisao> eu = this;
    if (!_operacoes.carregarArquivo) co_return;
    const QString caminho = _arquivo.caminho;
    try {
        auto tarefa = _operacoes.carregarArquivo(caminho);
        ArquivoParaRevisao r = co_await std::move(tarefa);
        if (!eu) co_return;
        // The answer brings its own copy of the file's record, with the review state as it is now,
        // and it takes the place of the one the dialog passed in. The accepted hunks and the
        // restored flag used in drawing come from it.
        _revisao = std::move(r);
        _arquivo = _revisao->arquivo;
    } catch (...) {
        // The text is taken inside the handler, where the current exception exists, and kept for
        // _desenhar, which shows it in place of the diff. The pointer is tested before the member
        // is written.
        const QString texto = mensagemDe(std::current_exception());
        if (!eu) co_return;
        _erroDeCarga = texto;
    }
    // Both outcomes end the loading state before drawing, as _desenhar looks at this flag first
    // and would show the spinner again.
    _carregando = false;
    _desenhar();
    // Sent after a successful load and after the drawing. The dialog uses it to bring its list and
    // summary up to date with the fresh record.
    if (_revisao) Q_EMIT carregado(_arquivo);
}

QCoro::Task<> ArquivoEmRevisao::executarParaTeste(std::function<QCoro::Task<>()> acao) {
    // One action at a time: a second click that was already on its way finds _ocupado set and does
    // nothing. The accept buttons and, after their question, the reject paths all come through
    // here.
    if (_ocupado || !_individual) co_return;
    QPointer<ArquivoEmRevisao> eu = this;
    // The pressed button is disabled while the action runs, which takes the keyboard off it:
    // the view that follows gives it back.
    if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) _focoDaAcao = f->objectName();
    // The flag goes up before the buttons are adjusted, as _ajustarBotoes reads it. Both happen
    // before the first wait, so no other click can get in between.
    _ocupado = true;
    _ajustarBotoes();
    std::exception_ptr erro;
    try {
        // The action is not run here but handed to the dialog's _individual, which blocks the rest
        // of the dialog, runs it, builds a new view and passes a failure back as an exception.
        auto tarefa = _individual(std::move(acao));
        co_await std::move(tarefa);
    } catch (...) {
        erro = std::current_exception();
    }
    // By now the dialog may have replaced this view, and its deletion may or may not have
    // happened. When the object is still there, the failure is shown and the flag is lowered; when
    // it is gone, its members must not be touched.
    if (!eu) co_return;
    if (erro) AvisoNoTopo::avisarNoTopo(this, mensagemDe(erro));
    _ocupado = false;
    _ajustarBotoes();
}

QCoro::Task<> ArquivoEmRevisao::rejeitarArquivoParaTeste() {
    // Checked before asking, so no question appears for something that cannot run.
    // executarParaTeste checks the view's own flag again afterwards, as the state may have changed
    // while the question was open.
    if (_ocupado || _ocupadoDoDialogo || !_operacoes.desfazerArquivo) co_return;
    QPointer<ArquivoEmRevisao> eu = this;
    auto pergunta = revisao_codigo::perguntar()(
        this, idioma::t(u"Restaurar este arquivo?"_s),
        idioma::t(
            u"Somente este arquivo voltará ao estado anterior ao turno. Os demais serão preservados."_s));
    const bool sim = co_await std::move(pergunta);
    if (!sim || !eu) co_return;
    // The operation and the path are copied before the wait. The lambda holds the copies and not
    // the view, so the action can finish even if the view is deleted while it runs.
    const auto op = _operacoes.desfazerArquivo;
    const QString caminho = _arquivo.caminho;
    co_await executarParaTeste([op, caminho] { return op(caminho); });
}

QCoro::Task<> ArquivoEmRevisao::_rejeitarTrecho(int hunkId) {
    // Follows the same steps as rejeitarArquivoParaTeste, with the hunk's id as the extra
    // argument. The id is the one in the loaded diff, and the view is loaded again after the
    // action, so later clicks use the ids of the new diff.
    if (_ocupado || _ocupadoDoDialogo || !_operacoes.desfazerHunk) co_return;
    QPointer<ArquivoEmRevisao> eu = this;
    auto pergunta = revisao_codigo::perguntar()(
        this, idioma::t(u"Restaurar este trecho?"_s),
        idioma::t(
            u"O Lumora aplicará o inverso somente deste hunk e conferirá o conteúdo antes de gravar."_s));
    const bool sim = co_await std::move(pergunta);
    if (!sim || !eu) co_return;
    const auto op = _operacoes.desfazerHunk;
    const QString caminho = _arquivo.caminho;
    co_await executarParaTeste([op, caminho, hunkId] { return op(caminho, hunkId); });
}

QCoro::Task<> ArquivoEmRevisao::testarParaTeste(bool noLumora, QPointer<QWidget> ancora) {
    const QString caminho = _arquivo.caminho;
    if (!ancora) ancora = this;
    // The file as it is now on this computer; a file that is gone (or lives elsewhere) opens nothing.
    if (caminho.isEmpty() || !QFileInfo(caminho).isFile() || !ancora) co_return;
    if (noLumora) {
        auto t = revisao_codigo::testarNoLumora()(ancora, caminho, revisao_codigo::_base(caminho));
        co_await std::move(t);
    } else {
        auto t = revisao_codigo::testarNoNavegador()(ancora, caminho);
        co_await std::move(t);
    }
}

namespace {

// A counter of the header: bold text in its colour on the same colour at 12 %.
QLabel* contador(const QString& id, const QString& texto, const QColor& cor) {
    auto* l = componentes::rotuloDeTexto(texto);
    l->setObjectName(id);
    QColor fundo = cor;
    // The style sheet needs the colour with its alpha, hence the ARGB form of the name; the plain
    // form would drop the alpha and paint the background as strong as the text.
    fundo.setAlphaF(0.12);
    l->setStyleSheet(
        u"color: %1; background: %2; border-radius: 6px; padding: 2px 8px; font-weight: 700;"_s.arg(
            tema::css(cor), fundo.name(QColor::HexArgb)));
    return l;
}

// A chip of the header: an icon and a text.
QWidget* chip(const QString& id, const QString& icone, const QString& texto, const QColor& cor) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(id);
    w->setAttribute(Qt::WA_StyledBackground);
    // The selector names the widget, so the border goes around the chip and not around the icon
    // and text inside it. The id therefore has to be a valid name for a style sheet, such as
    // "mudou-depois".
    w->setStyleSheet(
        u"QWidget#%1 { border: 1px solid %2; border-radius: 8px; }"_s.arg(id, tema::css(c.cartaoBorda)));
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(6, 2, 8, 2);
    l->setSpacing(4);
    auto* ic = new QLabel;
    ic->setPixmap(recursos::iconeDaInterface(icone, cor).pixmap(14, 14));
    l->addWidget(ic);
    auto* t = componentes::textoSimples(texto, tema::Papel::legenda, cor);
    t->setObjectName(u"texto"_s);
    l->addWidget(t);
    return w;
}

} // namespace

QWidget* ArquivoEmRevisao::_cabecalho(const ArquivoParaRevisao& r) {
    const tema::Cores& c = tema::atual().cores();
    const bool ocupado = _ocupado || _ocupadoDoDialogo;
    // Decides whether the two test buttons exist at all, unlike the accept and reject buttons,
    // which stay in place and are turned off. A binary file has none, even if its name looks like
    // a page that could be shown.
    const bool visivel = !r.binario && Previa::ehArquivoVisivel(_arquivo.caminho);
    // A file that changed after the turn, or that was already restored, can be neither accepted
    // nor rejected. _ajustarBotoes works out the same condition again after an action, so a change
    // here has to be made there too.
    const bool acoesDoArquivo = !r.conflito && !_arquivo.restaurado;
    QPointer<ArquivoEmRevisao> eu = this;

    auto* caixa = new QWidget;
    caixa->setObjectName(u"cabecalho-do-arquivo"_s);
    auto* col = new QVBoxLayout(caixa);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(tema::espaco::p);
    auto* nome = rotulo(_arquivo.caminho, c.naSuperficie);
    nome->setObjectName(u"caminho-em-revisao"_s);
    nome->setFont(tema::atual().fonte(tema::Papel::monoespacado));
    nome->setWordWrap(true);
    nome->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    col->addWidget(nome);

    auto* linha = new LayoutDeFluxo(tema::espaco::p, tema::espaco::p);
    // The counters need a loaded diff; a binary file or one with nothing to compare may have none.
    // The chip for moves appears from one move up, while the other two counters show zero as well.
    if (r.diff) {
        linha->addWidget(contador(u"contador-mais"_s, u"+"_s + QString::number(r.diff->adicionadas),
                                  QColor(tema::atual().escuro() ? 0xFF6FCF97 : 0xFF1E7B45)));
        linha->addWidget(contador(u"contador-menos"_s, u"-"_s + QString::number(r.diff->removidas), c.erro));
        if (r.diff->movidas > 0)
            linha->addWidget(
                chip(u"movimentos"_s, u"atualizar"_s,
                     idioma::t(u"{n} movimentos"_s).replace(u"{n}"_s, QString::number(r.diff->movidas)),
                     c.naSuperficieVariante));
    }
    if (r.conflito)
        linha->addWidget(chip(u"mudou-depois"_s, u"aviso"_s, idioma::t(u"Mudou depois do turno"_s), c.erro));
    if (visivel) {
        auto* lumora = botao(u"testar-no-lumora"_s, idioma::t(u"Testar no Lumora"_s), "contorno");
        lumora->setIcon(recursos::iconeDaInterface(u"brilhos"_s, c.primaria));
        lumora->setEnabled(!ocupado);
        // The click starts a coroutine and does not wait for it; assincrono::soltar takes the task
        // with a label. The view is its own anchor here, while the browser button passes itself.
        connect(lumora, &QPushButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->testarParaTeste(true, eu.data()), u"[revisão] testar: "_s);
        });
        linha->addWidget(lumora);
        auto* navegador = botao(u"testar-no-navegador"_s, idioma::t(u"Testar no navegador"_s), "contorno");
        navegador->setIcon(recursos::iconeDaInterface(u"abrirFora"_s, c.primaria));
        navegador->setEnabled(!ocupado);
        QPointer<QWidget> ancora = navegador;
        connect(navegador, &QPushButton::clicked, this, [eu, ancora] {
            if (eu) assincrono::soltar(eu->testarParaTeste(false, ancora), u"[revisão] testar: "_s);
        });
        linha->addWidget(navegador);
    }
    auto* rejeitar = botao(u"rejeitar-arquivo"_s, idioma::t(u"Rejeitar arquivo"_s), "contorno");
    rejeitar->setIcon(recursos::iconeDaInterface(u"desfazer"_s, c.naSuperficie));
    // Accept and reject depend on the same state but on different operations, so a caller can
    // offer one without the other by leaving a function empty.
    rejeitar->setEnabled(!ocupado && acoesDoArquivo && _operacoes.desfazerArquivo);
    connect(rejeitar, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->rejeitarArquivoParaTeste(), u"[revisão] rejeitar arquivo: "_s);
    });
    linha->addWidget(rejeitar);
    auto* aceitar = botao(u"aceitar-arquivo"_s, idioma::t(u"Aceitar arquivo"_s), "preenchido");
    aceitar->setIcon(recursos::iconeDaInterface(u"check"_s, c.naPrimaria));
    aceitar->setEnabled(!ocupado && acoesDoArquivo && _operacoes.aceitarArquivo);
    // Copied into the lambda together with the path, so the action that ends up in the dialog does
    // not depend on the view's members, which go away when the view is replaced.
    const auto aceitarOp = _operacoes.aceitarArquivo;
    const QString caminho = _arquivo.caminho;
    connect(aceitar, &QPushButton::clicked, this, [eu, aceitarOp, caminho] {
        if (eu && aceitarOp)
            assincrono::soltar(eu->executarParaTeste([aceitarOp, caminho] { return aceitarOp(caminho); }),
                               u"[revisão] aceitar arquivo: "_s);
    });
    linha->addWidget(aceitar);
    auto* linhaW = new QWidget;
    linhaW->setObjectName(u"acoes-do-arquivo"_s);
    linhaW->setLayout(linha);
    col->addWidget(linhaW);
    // The warning of a binary file is left to _corpo, which shows it under the sizes; without this
    // test it would appear twice.
    if (!r.aviso.isEmpty() && !r.binario) {
        auto* aviso = rotulo(r.aviso, c.erro, tema::Papel::legenda);
        aviso->setObjectName(u"aviso-da-revisao"_s);
        aviso->setWordWrap(true);
        col->addWidget(aviso);
    }
    return caixa;
}

QWidget* ArquivoEmRevisao::_corpo(const ArquivoParaRevisao& r) {
    const tema::Cores& c = tema::atual().cores();
    const auto centrado = [&c](const QString& id, const QString& texto) {
        auto* l = rotulo(texto, c.naSuperficieVariante);
        l->setObjectName(id);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setContentsMargins(0, tema::espaco::gg, 0, tema::espaco::gg);
        return l;
    };
    // Tested before the diff, so a binary file shows its sizes before and after and no hunks even
    // if a diff came with it.
    if (r.binario) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"arquivo-binario"_s);
        auto* col = new QVBoxLayout(caixa);
        col->setContentsMargins(0, tema::espaco::gg, 0, tema::espaco::gg);
        col->setSpacing(tema::espaco::p);
        auto* icone = new QLabel;
        icone->setPixmap(recursos::iconeDaInterface(u"arquivo"_s, c.naSuperficieVariante).pixmap(40, 40));
        icone->setAlignment(Qt::AlignCenter);
        col->addWidget(icone);
        auto* titulo = rotulo(idioma::t(u"Arquivo binário"_s), c.naSuperficie, tema::Papel::corpo, true);
        titulo->setAlignment(Qt::AlignCenter);
        col->addWidget(titulo);
        auto* tamanhos = rotulo(revisao_codigo::bytesParaTeste(r.bytesAntes) + u" → "_s +
                                    revisao_codigo::bytesParaTeste(r.bytesDepois),
                                c.naSuperficieVariante);
        tamanhos->setObjectName(u"tamanhos-do-binario"_s);
        tamanhos->setAlignment(Qt::AlignCenter);
        col->addWidget(tamanhos);
        if (!r.aviso.isEmpty()) {
            auto* aviso = rotulo(r.aviso, c.erro, tema::Papel::legenda);
            aviso->setObjectName(u"aviso-da-revisao"_s);
            aviso->setAlignment(Qt::AlignCenter);
            aviso->setWordWrap(true);
            col->addWidget(aviso);
        }
        return caixa;
    }
    if (r.diff && !r.diff->hunks.isEmpty()) {
        // The cards are built as the list scrolls near their place: a change of a thousand
        // hunks opens with the first ones only.
        auto* caixa = new QWidget;
        caixa->setObjectName(u"trechos"_s);
        _colunaDosTrechos = new QVBoxLayout(caixa);
        _colunaDosTrechos->setContentsMargins(0, 0, 0, 0);
        _colunaDosTrechos->setSpacing(tema::espaco::p);
        // The count goes back to zero along with the new, empty column. Left at its old value,
        // _mostrarMaisTrechos would go on from there and skip the first hunks.
        _trechosMostrados = 0;
        _mostrarMaisTrechos();
        return caixa;
    }
    // Reached when there are no hunks to show. The order matters: a restored file has nothing
    // pending whatever its hashes say, then comes removal, and a file that did not exist before is
    // told as new. A new empty file, for instance, has no lines to show and reads "Novo arquivo".
    const QString texto = _arquivo.restaurado           ? idioma::t(u"Não há diferença pendente."_s)
                          : _arquivo.hashDepois == u"-" ? idioma::t(u"Arquivo removido"_s)
                          : _arquivo.existia            ? idioma::t(u"Não há diferença pendente."_s)
                                                        : idioma::t(u"Novo arquivo"_s);
    return centrado(u"sem-diferenca"_s, texto);
}

void ArquivoEmRevisao::_mostrarMaisTrechos() {
    // Needs the column made by _corpo and a loaded diff. _desenhar clears the column first, so a
    // scroll signal that arrives during a redraw adds nothing.
    if (!_colunaDosTrechos || !_revisao || !_revisao->diff) return;
    const QList<HunkDoDiff>& hunks = _revisao->diff->hunks;
    // Read when the batch is built: cards added while an action runs start with their buttons off,
    // and _ajustarBotoes finds them by name when it ends, as it does the earlier ones.
    const bool desativado = _revisao->conflito || _ocupado || _ocupadoDoDialogo;
    QPointer<ArquivoEmRevisao> eu = this;
    const QString caminho = _arquivo.caminho;
    const auto aceitarOp = _operacoes.aceitarHunk;
    // Takes the next kTrechosPorVez hunks or what is left. If the step were 20 with 45 hunks, the
    // calls would reach 20, 40 and 45. The sum is done in qsizetype to match the size of the list.
    const qsizetype ate = std::min(hunks.size(), qsizetype(_trechosMostrados) + kTrechosPorVez);
    for (qsizetype i = _trechosMostrados; i < ate; ++i) {
        const HunkDoDiff& h = hunks[i];
        const int id = h.id;
        std::function<void()> aceitar;
        if (aceitarOp)
            aceitar = [eu, aceitarOp, caminho, id] {
                if (eu)
                    assincrono::soltar(
                        eu->executarParaTeste([aceitarOp, caminho, id] { return aceitarOp(caminho, id); }),
                        u"[revisão] aceitar trecho: "_s);
            };
        std::function<void()> rejeitar;
        if (_operacoes.desfazerHunk)
            rejeitar = [eu, id] {
                if (eu) assincrono::soltar(eu->_rejeitarTrecho(id), u"[revisão] rejeitar trecho: "_s);
            };
        _colunaDosTrechos->addWidget(new CartaoDoTrecho(h, desativado,
                                                        revisao_codigo::trechoAceito(_arquivo, h),
                                                        std::move(aceitar), std::move(rejeitar)));
    }
    _trechosMostrados = int(ate);
}

void ArquivoEmRevisao::_talvezMaisTrechos() {
    // Ends the work once the last card exists; from then on the scroll signals cost this one test.
    if (!_revisao || !_revisao->diff || _trechosMostrados >= _revisao->diff->hunks.size()) return;
    // The limit is the bottom minus one screen: with a maximum of 2000 and a viewport of 600,
    // cards are added from 1400 on. When the content is shorter than the screen the maximum is 0
    // and the limit is negative, so the test passes and more cards come.
    const QScrollBar* barra = _rolagem->verticalScrollBar();
    // Within a screen of the end: the next cards are built before they come into view.
    if (barra->value() >= barra->maximum() - _rolagem->viewport()->height()) _mostrarMaisTrechos();
}

void ArquivoEmRevisao::_ajustarBotoes() {
    if (!_revisao) return;
    const bool ocupado = _ocupado || _ocupadoDoDialogo;
    const bool acoesDoArquivo = !_revisao->conflito && !_arquivo.restaurado;
    // Changes the buttons in place, with no redraw, so scroll position, open cards and pages stay
    // as they were. The search covers the cards as well. Buttons whose names are not listed, such
    // as the paging ones and the card headers, keep working during an action.
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        const QString nome = b->objectName();
        if (nome == u"testar-no-lumora" || nome == u"testar-no-navegador")
            b->setEnabled(!ocupado);
        else if (nome == u"rejeitar-arquivo")
            b->setEnabled(!ocupado && acoesDoArquivo && _operacoes.desfazerArquivo);
        else if (nome == u"aceitar-arquivo")
            b->setEnabled(!ocupado && acoesDoArquivo && _operacoes.aceitarArquivo);
        else if (nome == u"rejeitar-trecho" || nome == u"aceitar-trecho")
            b->setEnabled(!ocupado && !_revisao->conflito);
    }
}

void ArquivoEmRevisao::_desenhar() {
    // What the last drawing built leaves at once (a search no longer finds it); the button
    // whose click led here is freed once its event is over.
    while (QLayoutItem* item = _coluna->takeAt(0)) {
        // The widget goes through tirarDaTela and the layout item is deleted here, as takeAt()
        // gives the item to the caller and leaves its widget alone.
        componentes::tirarDaTela(item->widget());
        delete item;
    }
    // It pointed into the body just taken away. _corpo sets it again if there are hunks to show;
    // in the other states it stays null and stops _mostrarMaisTrechos.
    _colunaDosTrechos = nullptr;
    const tema::Cores& c = tema::atual().cores();
    // Three states in this order: loading, failed and loaded. Having no _revisao after loading
    // means the load failed, so the message kept by carregar() is shown; the lines after that can
    // use _revisao without a test.
    if (_carregando) {
        auto* girando = componentes::girador(28, 3, c.primaria);
        girando->setObjectName(u"carregando-arquivo"_s);
        _coluna->addStretch();
        _coluna->addWidget(girando, 0, Qt::AlignCenter);
        _coluna->addStretch();
        return;
    }
    if (!_revisao) {
        auto* erro = rotulo(_erroDeCarga, c.erro);
        erro->setObjectName(u"erro-da-revisao"_s);
        erro->setAlignment(Qt::AlignCenter);
        erro->setWordWrap(true);
        _coluna->addStretch();
        _coluna->addWidget(erro);
        _coluna->addStretch();
        return;
    }
    _coluna->addWidget(_cabecalho(*_revisao));
    _coluna->addWidget(componentes::divisor());
    _coluna->addWidget(_corpo(*_revisao));
    _coluna->addStretch();
}

// ---- The dialog

std::function<QCoro::Task<bool>(QWidget*)>& DialogoDeRevisao::perguntarRecusa() {
    // Replaceable like perguntar(), but kept apart, as refusing the whole set has its own wording
    // and its own label on the confirming button.
    static std::function<QCoro::Task<bool>(QWidget*)> f = [](QWidget* contexto) -> QCoro::Task<bool> {
        auto pergunta = dialogos_da_conta::confirmar(
            contexto, u"recusar-tudo"_s, idioma::t(u"Recusar todas as alterações?"_s),
            idioma::t(
                u"Os arquivos deste conjunto voltarão ao estado anterior à resposta. Edições posteriores "
                u"bloqueiam a restauração."_s),
            idioma::t(u"Cancelar"_s), idioma::t(u"Recusar tudo"_s), true);
        co_return co_await std::move(pergunta);
    };
    return f;
}

DialogoDeRevisao::DialogoDeRevisao(QList<ArquivoDoCheckpoint> arquivos, QList<AcaoDaIa> acoes,
                                   std::optional<ExecucaoDaTarefa> execucao, OperacoesDaRevisao operacoes,
                                   std::function<void()> fechar, QWidget* pai)
    : QWidget(pai), _arquivos(std::move(arquivos)), _acoes(std::move(acoes)), _execucao(std::move(execucao)),
      _operacoes(std::move(operacoes)), _fechar(std::move(fechar)) {
    setObjectName(u"dialogo-de-revisao"_s);
    // The first file starts selected, so the dialog opens with a view already loading. With an
    // empty list the selection stays empty and _novaVista finds nothing to build.
    if (!_arquivos.isEmpty()) _selecionado = _arquivos.first().caminho;
    _montar();
}

void DialogoDeRevisao::_montar() {
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);

    auto* topo = new QHBoxLayout;
    topo->setSpacing(tema::espaco::m);
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDaInterface(u"escudo"_s, c.primaria).pixmap(24, 24));
    topo->addWidget(icone, 0, Qt::AlignTop);
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(tema::espaco::xxs);
    titulos->addWidget(
        rotulo(idioma::t(u"Revisão das alterações"_s), c.naSuperficie, tema::Papel::tituloDeDialogo));
    auto* sub = rotulo(u"Pro · "_s + QString::number(_arquivos.size()) + u' ' +
                           idioma::t(u"arquivos protegidos pelo checkpoint"_s),
                       c.naSuperficieVariante, tema::Papel::legenda);
    sub->setObjectName(u"subtitulo-da-revisao"_s);
    titulos->addWidget(sub);
    topo->addLayout(titulos, 1);
    _fecharBotao = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
    _fecharBotao->setObjectName(u"fechar-revisao"_s);
    connect(_fecharBotao, &QToolButton::clicked, this, [this] {
        // The dialog can be closed from this button and with Escape, and both refuse while an
        // operation runs, so the person stays to see how it ends.
        if (!_ocupado && _fechar) _fechar();
    });
    topo->addWidget(_fecharBotao, 0, Qt::AlignTop);
    coluna->addLayout(topo);

    // The row exists when at least one of the two operations is offered. Otherwise _aceitarTudo,
    // _recusarTudo and _progresso are not created, which is why _definirOcupado tests them before
    // use.
    if (_operacoes.aceitarTodos || _operacoes.desfazerTurno) {
        auto* linha = new QHBoxLayout;
        linha->setSpacing(tema::espaco::p);
        QPointer<DialogoDeRevisao> eu = this;
        if (_operacoes.aceitarTodos) {
            _aceitarTudo = botao(u"aceitar-tudo"_s, idioma::t(u"Aceitar tudo"_s), "preenchido");
            const auto op = _operacoes.aceitarTodos;
            // Accepting goes straight to agirParaTeste, while refusing passes through
            // _rejeitarTudo, which asks first.
            connect(_aceitarTudo, &QPushButton::clicked, this, [eu, op] {
                if (eu) assincrono::soltar(eu->agirParaTeste(op), u"[revisão] aceitar tudo: "_s);
            });
            linha->addWidget(_aceitarTudo);
        }
        if (_operacoes.desfazerTurno) {
            _recusarTudo = botao(u"recusar-tudo"_s, idioma::t(u"Recusar tudo"_s));
            connect(_recusarTudo, &QPushButton::clicked, this, [eu] {
                if (eu) assincrono::soltar(eu->_rejeitarTudo(), u"[revisão] recusar tudo: "_s);
            });
            linha->addWidget(_recusarTudo);
        }
        _progresso = rotulo(idioma::t(u"Aplicando…"_s), c.naSuperficieVariante, tema::Papel::legenda);
        _progresso->setObjectName(u"progresso-da-revisao"_s);
        _progresso->hide();
        linha->addWidget(_progresso);
        linha->addStretch();
        coluna->addLayout(linha);
    }

    _abas = new QTabWidget;
    _abas->setObjectName(u"abas-da-revisao"_s);
    _abas->setDocumentMode(true);
    _abas->tabBar()->setUsesScrollButtons(true);
    // The page is an empty holder that lives as long as the dialog; _montarArquivos fills it and
    // may empty and fill it again when the width changes, without touching the other tabs.
    _paginaDeArquivos = new QWidget;
    _abas->addTab(_paginaDeArquivos, idioma::t(u"Arquivos"_s) + u' ' + QString::number(_arquivos.size()));
    _abas->addTab(_atividade(), idioma::t(u"Atividade"_s));
    _abas->addTab(_resumo(), idioma::t(u"Resumo final"_s));
    coluna->addWidget(_abas, 1);
    // Comes after the tabs, since it puts its widgets into _paginaDeArquivos and then starts
    // loading the selected file.
    _montarArquivos();
}

void DialogoDeRevisao::_montarArquivos() {
    // A widget accepts a new layout just when it has none, so the old one goes first. Deleting a
    // layout does not delete the widgets it placed; the loop below does that.
    delete _paginaDeArquivos->layout();
    for (QWidget* w : _paginaDeArquivos->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    // These pointed at widgets just deleted. One layout has the combo box, the other the filter
    // and the list, and the rest of the class tells them apart by which pointer is null.
    _lista = nullptr;
    _escolha = nullptr;
    _campoDoFiltro = nullptr;
    const tema::Cores& c = tema::atual().cores();
    _lugarDaVista = new QWidget;
    auto* lugar = new QVBoxLayout(_lugarDaVista);
    lugar->setContentsMargins(0, 0, 0, 0);
    if (_estreito) {
        auto* col = new QVBoxLayout(_paginaDeArquivos);
        col->setContentsMargins(0, tema::espaco::p, 0, 0);
        col->addWidget(
            rotulo(idioma::t(u"Arquivo em revisão"_s), c.naSuperficieVariante, tema::Papel::legenda));
        _escolha = new QComboBox;
        _escolha->setObjectName(u"escolha-do-arquivo"_s);
        for (const ArquivoDoCheckpoint& a : _arquivos)
            _escolha->addItem(revisao_codigo::_base(a.caminho), a.caminho);
        // findData() gives -1 for a path that is not there, and the lower limit turns it into the
        // first row. The full path is kept as the item's data because the visible base name can
        // repeat in different folders.
        _escolha->setCurrentIndex(std::max(0, _escolha->findData(_selecionado)));
        // `activated` fires when the person chooses, not when the index is set from code, so the
        // setCurrentIndex() in selecionar() does not come back here.
        connect(_escolha, &QComboBox::activated, this, [this](int i) {
            if (_escolha) selecionar(_escolha->itemData(i).toString());
        });
        col->addWidget(_escolha);
        col->addWidget(_lugarDaVista, 1);
    } else {
        auto* linha = new QHBoxLayout(_paginaDeArquivos);
        linha->setContentsMargins(0, tema::espaco::p, 0, 0);
        linha->setSpacing(0);
        auto* esquerda = new QWidget;
        esquerda->setFixedWidth(290);
        auto* col = new QVBoxLayout(esquerda);
        col->setContentsMargins(0, 0, tema::espaco::p, 0);
        // Starts with the stored filter, so the text typed survives a switch to the narrow layout
        // and back. The signal is connected afterwards, so this first text does not trigger a
        // rebuild.
        _campoDoFiltro = new QLineEdit(_filtro);
        _campoDoFiltro->setObjectName(u"filtro-de-arquivos"_s);
        _campoDoFiltro->setPlaceholderText(idioma::t(u"Filtrar arquivos"_s));
        _campoDoFiltro->setClearButtonEnabled(true);
        connect(_campoDoFiltro, &QLineEdit::textChanged, this, &DialogoDeRevisao::definirFiltro);
        col->addWidget(_campoDoFiltro);
        _lista = new QListWidget;
        _lista->setObjectName(u"lista-de-arquivos"_s);
        _lista->setFrameShape(QFrame::NoFrame);
        _lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _lista->setStyleSheet(u"QListWidget { background: transparent; } QListWidget::item:selected { "
                              u"background: %1; border-radius: 8px; }"_s.arg(tema::css(c.foco)));
        connect(_lista, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            // The path is copied out of the item before the call, because selecionar() rebuilds
            // the list and that deletes the item.
            if (item) selecionar(item->data(Qt::UserRole).toString());
        });
        // Enter (or a double click) on the row the keyboard is on opens it too.
        connect(_lista, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
            if (item) selecionar(item->data(Qt::UserRole).toString());
        });
        col->addWidget(_lista, 1);
        linha->addWidget(esquerda);
        auto* divisor = new QFrame;
        divisor->setFrameShape(QFrame::VLine);
        divisor->setStyleSheet(u"color: %1;"_s.arg(tema::css(c.divisor)));
        linha->addWidget(divisor);
        linha->addWidget(_lugarDaVista, 1);
        _atualizarLista();
    }
    _novaVista();
}

void DialogoDeRevisao::_atualizarLista() {
    if (!_lista) return;
    const tema::Cores& c = tema::atual().cores();
    // clear() deletes the items and the row widgets set on them, so the rows are built from the
    // start. The selection is not read from the list but from _selecionado, which is why it
    // survives.
    _lista->clear();
    for (const ArquivoDoCheckpoint& a : filtradosParaTeste()) {
        auto* item = new QListWidgetItem(_lista);
        item->setData(Qt::UserRole, a.caminho);
        auto* w = new QWidget;
        w->setObjectName(u"linha-do-arquivo"_s);
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::xs);
        l->setSpacing(tema::espaco::p);
        auto* icone = new QLabel;
        const QString tipo = revisao_codigo::tipoDoArquivoParaTeste(a);
        icone->setObjectName(u"icone-"_s + tipo);
        icone->setPixmap(
            recursos::iconeDaInterface(iconeDoTipo(tipo), c.naSuperficieVariante).pixmap(16, 16));
        l->addWidget(icone);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(0);
        auto* base = rotulo(revisao_codigo::_base(a.caminho), c.naSuperficie);
        // A label normally asks for the width of its text; a minimum of 1 lets the row shrink to
        // the column without pushing the badge out.
        base->setMinimumWidth(1);
        auto* pasta = rotulo(revisao_codigo::_pasta(a.caminho), c.naSuperficieVariante, tema::Papel::legenda);
        pasta->setMinimumWidth(1);
        // One line each, cut with an ellipsis, leaving room for the state badge.
        base->setText(base->fontMetrics().elidedText(base->text(), Qt::ElideRight, 140));
        // The folder is cut in the middle, keeping its beginning and its last part, which tell
        // similar paths apart better than the start alone.
        pasta->setText(pasta->fontMetrics().elidedText(pasta->text(), Qt::ElideMiddle, 140));
        textos->addWidget(base);
        textos->addWidget(pasta);
        l->addLayout(textos, 1);
        l->addWidget(new EstadoDaRevisao(a.revisao));
        // The list does not ask the row widget for its size, so the item has to carry it: 52 at
        // least, or more when a larger text scale needs it.
        item->setSizeHint(QSize(0, std::max(52, w->sizeHint().height())));
        _lista->setItemWidget(item, w);
        // A filter that leaves out the selected file marks no row, yet the file stays selected and
        // its view stays open.
        if (a.caminho == _selecionado) {
            item->setSelected(true);
            // The keyboard goes on from the file shown.
            _lista->setCurrentItem(item);
        }
    }
    _lista->setEnabled(!_ocupado);
}

namespace {

QCoro::Task<> individualDoDialogo(QPointer<DialogoDeRevisao> dialogo, std::function<QCoro::Task<>()> acao) {
    // When the dialog is gone the action is dropped without running, and the waiting view gets an
    // ordinary return and not an error.
    if (!dialogo) co_return;
    co_await dialogo->_individual(std::move(acao));
}

} // namespace

namespace {

// Loads a new view; when the keyboard was in the view it replaces, it goes on from the
// button of the same name there, else from the first one that can act.
QCoro::Task<> carregarVista(QPointer<ArquivoEmRevisao> vista, QString focado) {
    if (!vista) co_return;
    co_await vista->carregar();
    // A null name means the keyboard was not in the old view, so the focus is left where it is.
    // Taking it would interrupt someone typing in the filter, for example.
    if (!vista || focado.isNull()) co_return;
    QAbstractButton* alvo = nullptr;
    for (QAbstractButton* b : vista->findChildren<QAbstractButton*>()) {
        // Buttons that are disabled or cannot be reached with Tab are passed over. The first that
        // fits is kept as a fallback while the loop goes on looking for the name.
        if (!b->isEnabled() || !(b->focusPolicy() & Qt::TabFocus)) continue;
        if (!alvo) alvo = b;
        if (b->objectName() == focado) {
            alvo = b;
            break;
        }
    }
    // After a failed load the view has no buttons, and the view itself is the target. The pointer
    // is tested again when the timer fires, as another view may have come in the meantime.
    QPointer<QWidget> quem = alvo ? static_cast<QWidget*>(alvo) : vista.data();
    // After the new widgets' own showing, which is queued too.
    QTimer::singleShot(0, quem, [quem] {
        if (quem) quem->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace

void DialogoDeRevisao::_novaVista() {
    // The control an action of the old view started from (the keyboard moved on when it was
    // disabled), else where the keyboard is in it now.
    QString focado;
    if (_vista && !_vista->focoDaAcao().isNull())
        focado = _vista->focoDaAcao();
    else if (QWidget* f = QApplication::focusWidget(); _vista && f && _vista->isAncestorOf(f))
        focado = f->objectName().isNull() ? u""_s : f->objectName();
    // The old view may hold the button whose click led here: it goes once the event is over.
    if (_vista) {
        _vista->hide();
        // Out of the layout at once, so the old view does not share the space with the new one
        // until its deletion.
        if (_lugarDaVista && _lugarDaVista->layout()) _lugarDaVista->layout()->removeWidget(_vista);
        _vista->deleteLater();
    }
    // A copy, so the new view does not depend on an entry of _arquivos that _arquivoCarregado may
    // overwrite later. The path is the key; a selection that matches no file leaves the place
    // empty.
    std::optional<ArquivoDoCheckpoint> arquivo;
    for (const ArquivoDoCheckpoint& a : _arquivos)
        if (a.caminho == _selecionado) arquivo = a;
    if (!arquivo) return;
    QPointer<DialogoDeRevisao> eu = this;
    // The wait lives in a coroutine of its own: its frame, not the lambda, holds the pointer.
    ArquivoEmRevisao::Individual individual = [eu](std::function<QCoro::Task<>()> acao) {
        return individualDoDialogo(eu, std::move(acao));
    };
    // The busy flag is passed by value at this moment and fixed for the life of the view. That is
    // why the callers change _ocupado before they call _novaVista.
    _vista = new ArquivoEmRevisao(*arquivo, _operacoes, std::move(individual), _ocupado);
    connect(_vista, &ArquivoEmRevisao::carregado, this, &DialogoDeRevisao::_arquivoCarregado);
    // The round number makes the name of a view differ from that of the earlier one for the same
    // path, so a search can tell a reloaded view from the old one still waiting to be deleted.
    _vista->setObjectName(u"arquivo-em-revisao|"_s + arquivo->caminho + u'|' + QString::number(_rodada));
    _lugarDaVista->layout()->addWidget(_vista);
    assincrono::soltar(carregarVista(_vista, focado), u"[revisão] carregar: "_s);
}

QList<ArquivoDoCheckpoint> DialogoDeRevisao::filtradosParaTeste() const {
    // Compares in lower case and against the full path, so "UI" also finds files by folder, as in
    // "src/ui/a.cpp". Blanks at the ends of the filter do not count, and a filter of blanks shows
    // the whole list.
    const QString f = _filtro.trimmed().toLower();
    if (f.isEmpty()) return _arquivos;
    QList<ArquivoDoCheckpoint> r;
    for (const ArquivoDoCheckpoint& a : _arquivos)
        if (a.caminho.toLower().contains(f)) r << a;
    return r;
}

void DialogoDeRevisao::definirFiltro(const QString& filtro) {
    _filtro = filtro;
    // Keeps the field in step when the filter is set from code. setText() calls this method again
    // through textChanged, but by then the text is equal and the nested call goes no further than
    // rebuilding the list.
    if (_campoDoFiltro && _campoDoFiltro->text() != filtro) _campoDoFiltro->setText(filtro);
    _atualizarLista();
}

void DialogoDeRevisao::selecionar(const QString& caminho) {
    // Ignored while an operation runs, as its view must stay until it ends. Choosing the file
    // already shown does nothing, so a click followed by an activation of the same row loads it
    // once.
    if (_ocupado || caminho == _selecionado) return;
    // Set before the two calls below: _atualizarLista marks the row by it and _novaVista looks the
    // file up by it.
    _selecionado = caminho;
    _atualizarLista();
    if (_escolha) _escolha->setCurrentIndex(std::max(0, _escolha->findData(caminho)));
    _novaVista();
}

void DialogoDeRevisao::_definirOcupado(bool ocupado) {
    // The single place where the flag changes, so the controls and _ocupado stay in agreement. The
    // file view is not covered here: it gets the flag when it is built, or sets its own in
    // executarParaTeste. Tabs stay usable.
    _ocupado = ocupado;
    if (_fecharBotao) _fecharBotao->setEnabled(!ocupado);
    if (_aceitarTudo) _aceitarTudo->setEnabled(!ocupado);
    if (_recusarTudo) _recusarTudo->setEnabled(!ocupado);
    if (_progresso) _progresso->setVisible(ocupado);
    if (_lista) _lista->setEnabled(!ocupado);
    if (_escolha) _escolha->setEnabled(!ocupado);
}

QCoro::Task<> DialogoDeRevisao::agirParaTeste(std::function<QCoro::Task<>()> acao) {
    if (_ocupado) co_return;
    QPointer<DialogoDeRevisao> eu = this;
    // The view on screen knows nothing of this operation, so a new one is built with the flag
    // raised and its buttons off while the whole set is being changed.
    _definirOcupado(true);
    _novaVista();
    std::exception_ptr erro;
    try {
        auto tarefa = acao();
        co_await std::move(tarefa);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!eu) co_return;
    // The failure is shown here because the dialog started the action itself; in _individual it is
    // thrown on to the view that asked.
    if (erro) AvisoNoTopo::avisarNoTopo(this, mensagemDe(erro));
    // Lowered before the view is built, or the new one would start with its buttons off for good.
    // It is built after a failure too, since part of the files may have changed.
    _definirOcupado(false);
    ++_rodada;
    _novaVista();
}

QCoro::Task<> DialogoDeRevisao::_individual(std::function<QCoro::Task<>()> acao) {
    if (_ocupado) co_return;
    QPointer<DialogoDeRevisao> eu = this;
    // Unlike agirParaTeste, no new view is built at this point: the one on screen asked for the
    // action, has already turned its buttons off and is waiting for this coroutine.
    _definirOcupado(true);
    std::exception_ptr erro;
    try {
        auto tarefa = acao();
        co_await std::move(tarefa);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!eu) {
        // The dialog has gone but the caller may still be waiting, so the failure goes on to it
        // all the same.
        if (erro) std::rethrow_exception(erro);
        co_return;
    }
    _definirOcupado(false);
    // Done either way: a new view loads the file as it is now.
    ++_rodada;
    _novaVista();
    // Thrown last, after the dialog is free again and the view replaced. executarParaTeste catches
    // it and shows the message.
    if (erro) std::rethrow_exception(erro);
}

void DialogoDeRevisao::_arquivoCarregado(const ArquivoDoCheckpoint& arquivo) {
    bool mudou = false;
    for (ArquivoDoCheckpoint& a : _arquivos)
        if (a.caminho == arquivo.caminho &&
            (a.revisao != arquivo.revisao || a.restaurado != arquivo.restaurado ||
             a.trechosAceitos != arquivo.trechosAceitos)) {
            a = arquivo;
            mudou = true;
        }
    if (!mudou) return;
    _atualizarLista();
    // The counts of accepted and restored files come from _arquivos, so they are redone after the
    // new record is in place.
    _refazerResumo();
}

QCoro::Task<> DialogoDeRevisao::_rejeitarTudo() {
    if (_ocupado || !_operacoes.desfazerTurno) co_return;
    QPointer<DialogoDeRevisao> eu = this;
    auto pergunta = perguntarRecusa()(this);
    const bool sim = co_await std::move(pergunta);
    if (!sim || !eu) co_return;
    // agirParaTeste tests _ocupado again, which covers an operation that started while the
    // question was open.
    auto desfazer = agirParaTeste(_operacoes.desfazerTurno);
    co_await std::move(desfazer);
}

void DialogoDeRevisao::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Escape) {
        // Accepted even when busy, so the key does not go on to a parent widget that could act on
        // it.
        evento->accept();
        if (!_ocupado && _fechar) _fechar();
        return;
    }
    QWidget::keyPressEvent(evento);
}

void DialogoDeRevisao::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Narrow is the window's width, as the dialog's own width follows from it.
    const bool estreito = window()->width() < 720;
    // Rebuilds when the width crosses the limit and not at each resize: 800 to 700 rebuilds, 700
    // to 650 does not. The rebuild makes a new view and loads the file again, so doing it at each
    // step of a drag would be costly.
    if (estreito != _estreito && _paginaDeArquivos) {
        _estreito = estreito;
        _montarArquivos();
    }
}

QWidget* DialogoDeRevisao::_atividade() {
    const tema::Cores& c = tema::atual().cores();
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"atividade-da-revisao"_s);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    col->setSpacing(tema::espaco::p);
    for (int i = 0; i < _acoes.size(); ++i) {
        const AcaoDaIa& a = _acoes[i];
        auto* cartao = new QFrame;
        // The index makes the name distinct, so the style sheet of one card does not reach the
        // frames of another.
        cartao->setObjectName(u"acao-"_s + QString::number(i));
        cartao->setAttribute(Qt::WA_StyledBackground);
        cartao->setStyleSheet(
            u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"_s.arg(
                cartao->objectName(), tema::css(c.containerMaisBaixo), tema::css(c.cartaoBorda),
                QString::number(tema::raio::pequeno)));
        auto* dentro = new QVBoxLayout(cartao);
        dentro->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::xs);
        dentro->setSpacing(tema::espaco::xs);
        // The header is one button: a click or Space opens and closes the card.
        auto* cab = new QPushButton;
        cab->setObjectName(u"abrir-acao"_s);
        cab->setFlat(true);
        cab->setCursor(Qt::PointingHandCursor);
        cab->setStyleSheet(
            u"QPushButton { border: none; background: transparent; text-align: left; }"
            u"QPushButton:focus { background: %1; border-radius: 6px; }"_s.arg(tema::css(c.foco)));
        auto* linha = new QHBoxLayout(cab);
        linha->setContentsMargins(tema::espaco::xs, tema::espaco::xs, tema::espaco::xs, tema::espaco::xs);
        linha->setSpacing(tema::espaco::p);
        auto* icone = new QLabel;
        icone->setObjectName(a.ok() ? u"acao-ok"_s : u"acao-falhou"_s);
        icone->setPixmap(
            recursos::iconeDaInterface(a.ok() ? u"marcado"_s : u"erro"_s, a.ok() ? c.primaria : c.erro)
                .pixmap(18, 18));
        linha->addWidget(icone, 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(0);
        // An action without a label of its own uses the tool's name as title, so the header is not
        // blank; the line under it then repeats that name.
        const QString titulo = a.rotulo().isEmpty() ? a.ferramenta() : a.rotulo();
        auto* t = rotulo(titulo, c.naSuperficie, tema::Papel::tituloDeLista);
        t->setObjectName(u"titulo-da-acao"_s);
        t->setWordWrap(true);
        textos->addWidget(t);
        auto* sub = rotulo(a.ferramenta(), c.naSuperficieVariante, tema::Papel::legenda);
        sub->setObjectName(u"ferramenta-da-acao"_s);
        textos->addWidget(sub);
        linha->addLayout(textos, 1);
        auto* seta = new QLabel;
        seta->setPixmap(recursos::iconeDaInterface(u"chevronBaixo"_s, c.naSuperficieVariante).pixmap(16, 16));
        linha->addWidget(seta, 0, Qt::AlignVCenter);
        cab->setAccessibleName(titulo);
        // A QPushButton takes its size from its own text and icon and not from a layout placed
        // inside it. Without this minimum the title and the line below would be squeezed.
        cab->setMinimumHeight(linha->sizeHint().height());
        dentro->addWidget(cab);
        // The detail and the output are built the first time the card opens.
        auto* conteudo = new QWidget;
        conteudo->setObjectName(u"conteudo-da-acao"_s);
        auto* cc = new QVBoxLayout(conteudo);
        cc->setContentsMargins(tema::espaco::gg + tema::espaco::xs, 0, 0, tema::espaco::xs);
        cc->setSpacing(tema::espaco::xs);
        conteudo->hide();
        dentro->addWidget(conteudo);
        const QString detalhe = a.detalhe();
        const QString saida = a.saida();
        QPointer<QWidget> alvo = conteudo;
        QPointer<QLabel> ponta = seta;
        // The texts and the colours are copied into the lambda, as the references in this function
        // end with it. `conteudo` is the context object, so the connection goes when the content
        // does.
        connect(cab, &QPushButton::clicked, conteudo, [alvo, ponta, cc, detalhe, saida, c] {
            if (!alvo) return;
            const bool abrir = !alvo->isVisible();
            // The chevron says which way the card goes next.
            if (ponta)
                ponta->setPixmap(recursos::iconeDaInterface(abrir ? u"seta_cima"_s : u"chevronBaixo"_s,
                                                            c.naSuperficieVariante)
                                     .pixmap(16, 16));
            // The property marks content that has already been built; from the second click on,
            // the card just changes visibility and the labels are not added again.
            if (alvo->property("montado").toBool()) {
                alvo->setVisible(abrir);
                return;
            }
            alvo->setProperty("montado", true);
            const auto texto = [&c](const QString& id, const QString& valor, double tamanho) {
                auto* l = componentes::textoSimples(valor, tamanho, c.naSuperficie, false,
                                                    tema::familiaMonoespacada());
                l->setObjectName(id);
                l->setWordWrap(true);
                l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
                return l;
            };
            // Empty parts get no label, so an action with neither detail nor output opens to an
            // empty body.
            if (!detalhe.isEmpty()) cc->addWidget(texto(u"detalhe-da-acao"_s, detalhe, 13));
            if (!saida.isEmpty()) cc->addWidget(texto(u"saida-da-acao"_s, saida, 12));
            alvo->show();
        });
        col->addWidget(cartao);
    }
    col->addStretch();
    rolagem->setWidget(corpo);
    return rolagem;
}

QWidget* DialogoDeRevisao::_resumo() {
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"resumo-final"_s);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    auto* corpo = new QWidget;
    rolagem->setWidget(corpo);
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    col->setSpacing(tema::espaco::m);
    // The part that _refazerResumo empties and fills again, kept in a widget of its own so that
    // what follows it in the column is left alone. It needs its layout before the first call
    // below.
    _partesDoResumo = new QWidget;
    _partesDoResumo->setObjectName(u"partes-do-resumo"_s);
    auto* partes = new QVBoxLayout(_partesDoResumo);
    partes->setContentsMargins(0, 0, 0, 0);
    partes->setSpacing(tema::espaco::m);
    col->addWidget(_partesDoResumo);
    _refazerResumo();
    // The guided flow reads its state when shown and after its own operations, not at each
    // redraw; the evidence it posts does not change with the review.
    if (_operacoes.pastaGit) {
        auto* fluxo = new FluxoGitGuiado(
            _operacoes.pastaGit, revisao_codigo::evidenciasMarkdownParaTeste(_acoes, _arquivos, _execucao));
        col->addWidget(fluxo);
    }
    col->addStretch();
    return rolagem;
}

namespace {

QWidget* metrica(const QString& id, const QString& nome, int valor) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QFrame;
    w->setObjectName(id);
    w->setAttribute(Qt::WA_StyledBackground);
    w->setFixedWidth(150);
    w->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"_s.arg(
        id, tema::css(c.containerMaisBaixo), tema::css(c.cartaoBorda), QString::number(tema::raio::pequeno)));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    col->setSpacing(tema::espaco::xxs);
    auto* v = componentes::textoSimples(QString::number(valor), 24, c.naSuperficie, true);
    v->setObjectName(u"valor"_s);
    col->addWidget(v);
    auto* n = componentes::textoSimples(nome, tema::Papel::legenda, c.naSuperficieVariante);
    n->setObjectName(u"nome"_s);
    n->setWordWrap(true);
    n->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for the figure and two lines of label in every tile, so a longer label (or
    // language) wraps inside it and the row stays even.
    v->ensurePolished();
    n->ensurePolished();
    v->setFixedHeight(v->fontMetrics().height());
    // Adds the height of the figure, two lines of label, the gap between them, the top and bottom
    // margins and 4 pixels to spare. Using the real font metrics lets the tile grow with the text
    // scale.
    w->setFixedHeight(v->fontMetrics().height() + 2 * n->fontMetrics().lineSpacing() + col->spacing() +
                      2 * tema::espaco::p + 4);
    col->addWidget(n);
    return w;
}

// A section of the summary: its title in bold and each text on its own line after "• ".
QWidget* secaoDoResumo(const QString& id, const QString& titulo, const QStringList& textos) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(id);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(tema::espaco::xs);
    col->addWidget(componentes::textoSimples(titulo, tema::Papel::corpo, c.naSuperficie, true));
    for (const QString& t : textos) {
        auto* l = componentes::textoSimples(u"• "_s + t, tema::Papel::corpo, c.naSuperficie);
        l->setObjectName(u"item"_s);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        col->addWidget(l);
    }
    return w;
}

QCoro::Task<> lerEstadoDoGit(std::function<QCoro::Task<std::optional<QString>>()> ler,
                             QPointer<QWidget> bloco, QPointer<QLabel> alvo) {
    // The arguments are taken by value, so they last through the wait. A summary rebuilt in the
    // meantime removes this block, and the pointers then tell that there is nothing left to fill.
    std::optional<QString> estado;
    try {
        auto tarefa = ler();
        estado = co_await std::move(tarefa);
    } catch (...) {
        // No block: the state could not be read.
    }
    // The block starts hidden and is shown at the very end, so a failure, no answer or a blank one
    // leaves no title without text.
    if (!bloco || !alvo || !estado || estado->trimmed().isEmpty()) co_return;
    alvo->setText(estado->trimmed());
    bloco->show();
}

} // namespace

void DialogoDeRevisao::_refazerResumo() {
    // Called from _resumo and again when a file's record changes. Without the container there is
    // nothing to fill.
    if (!_partesDoResumo) return;
    auto* col = static_cast<QVBoxLayout*>(_partesDoResumo->layout());
    while (QLayoutItem* item = col->takeAt(0)) {
        componentes::tirarDaTela(item->widget());
        delete item;
    }
    const tema::Cores& c = tema::atual().cores();
    int aceitos = 0, restaurados = 0;
    for (const ArquivoDoCheckpoint& a : _arquivos) {
        // The two counts are independent: a file that is both accepted and restored adds one to
        // each, so together they can exceed the number of files.
        if (a.revisao == u"aceita") ++aceitos;
        if (a.restaurado) ++restaurados;
    }
    QList<AcaoDaIa> comandos;
    for (const AcaoDaIa& a : _acoes)
        if (a.ferramenta() == u"rodar_comando") comandos << a;
    auto* metricas = new QWidget;
    metricas->setObjectName(u"metricas-do-resumo"_s);
    auto* fluxo = new LayoutDeFluxo(tema::espaco::p, tema::espaco::p);
    fluxo->addWidget(
        metrica(u"metrica-arquivos"_s, idioma::t(u"Arquivos alterados"_s), int(_arquivos.size())));
    fluxo->addWidget(metrica(u"metrica-aceitos"_s, idioma::t(u"Aceitos"_s), aceitos));
    fluxo->addWidget(metrica(u"metrica-restaurados"_s, idioma::t(u"Restaurados"_s), restaurados));
    fluxo->addWidget(metrica(u"metrica-comandos"_s, idioma::t(u"Comandos"_s), int(comandos.size())));
    metricas->setLayout(fluxo);
    col->addWidget(metricas);
    if (_execucao) {
        const struct {
            const char16_t* id;
            const char16_t* titulo;
            QStringList textos;
        } secoes[] = {
            {u"secao-criterios", u"Critérios de aceite", _execucao->criterios()},
            {u"secao-evidencias", u"Evidências", _execucao->evidencias()},
            {u"secao-pendencias", u"Pendências", _execucao->pendencias()},
        };
        // Sections with no texts are skipped, title included. The titles are kept in Portuguese in
        // the table and translated here, when the summary is built.
        for (const auto& s : secoes)
            if (!s.textos.isEmpty())
                col->addWidget(secaoDoResumo(QString::fromUtf16(s.id),
                                             idioma::t(QString::fromUtf16(s.titulo)), s.textos));
    }
    if (!comandos.isEmpty()) {
        QStringList linhas;
        for (const AcaoDaIa& a : comandos)
            linhas << (a.ok() ? u"✓"_s : u"✕"_s) + u' ' + a.detalhe();
        auto* secao = new QWidget;
        secao->setObjectName(u"secao-comandos"_s);
        auto* sc = new QVBoxLayout(secao);
        sc->setContentsMargins(0, 0, 0, 0);
        sc->setSpacing(tema::espaco::xs);
        sc->addWidget(componentes::textoSimples(idioma::t(u"Comandos executados"_s), tema::Papel::corpo,
                                                c.naSuperficie, true));
        for (const QString& l : linhas) {
            auto* r = componentes::textoSimples(l, 12, c.naSuperficie, false, tema::familiaMonoespacada());
            r->setObjectName(u"comando"_s);
            r->setWordWrap(true);
            r->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            sc->addWidget(r);
        }
        col->addWidget(secao);
    }
    if (_operacoes.contextoGit) {
        // Asked again at every rebuild; shown only when the answer holds something.
        auto* bloco = new QWidget;
        bloco->setObjectName(u"bloco-do-git"_s);
        auto* bc = new QVBoxLayout(bloco);
        bc->setContentsMargins(0, 0, 0, 0);
        bc->setSpacing(tema::espaco::xs);
        bc->addWidget(componentes::textoSimples(idioma::t(u"Estado do Git"_s), tema::Papel::corpo,
                                                c.naSuperficie, true));
        auto* git =
            componentes::textoSimples(QString(), 12, c.naSuperficie, false, tema::familiaMonoespacada());
        git->setObjectName(u"resumo-git"_s);
        git->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        bc->addWidget(git);
        bloco->hide();
        col->addWidget(bloco);
        // The reading goes on by itself while the rest of the summary is already on screen. The
        // block is in the layout before it starts, so its place does not depend on when the answer
        // comes.
        assincrono::soltar(lerEstadoDoGit(_operacoes.contextoGit, bloco, git), u"[revisão] git: "_s);
    }
}

// ---- Showing it

QCoro::Task<> revisao_codigo::mostrarRevisaoDeCodigo(QWidget* contexto, QList<ArquivoDoCheckpoint> arquivos,
                                                     QList<AcaoDaIa> acoes,
                                                     std::optional<ExecucaoDaTarefa> execucao,
                                                     OperacoesDaRevisao operacoes) {
    // With no files there is nothing to review and no panel opens; the coroutine ends at once. The
    // context is needed for the window the sizes are taken from.
    if (!contexto || arquivos.isEmpty()) co_return;
    QWidget* janela = contexto->window();
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = larguraDoDialogo(janela->width());
    // Leaves one margin above and one below, but keeps at least 420, even if a very low window is
    // smaller than that.
    opcoes.altura = std::max(420, janela->height() - 2 * tema::espaco::g);
    opcoes.dispensavel = false;
    // The lists, the execution and the operations are captured by value, so the builder holds its
    // own copies and does not depend on this function's arguments.
    auto construir = [arquivos, acoes, execucao, operacoes](largura::Painel& painel) -> QWidget* {
        // The dialog keeps the closing function for its whole life; the pointer turns a call made
        // after the panel has gone into nothing.
        QPointer<largura::Painel> p = &painel;
        return new DialogoDeRevisao(arquivos, acoes, execucao, operacoes, [p] {
            if (p) p->fechar(QVariant(true));
        });
    };
    auto painel = largura::abrirPainel(contexto, std::move(construir), opcoes);
    co_await std::move(painel);
}
