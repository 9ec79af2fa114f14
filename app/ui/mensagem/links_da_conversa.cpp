#include "ui/mensagem/links_da_conversa.h"

#include "core/base/sinal_de_fim.h"
#include "core/ferramentas/referencia_arquivo.h"
#include "core/nucleo/cerca.h"
#include "core/texto/idioma.h"
#include "core/texto/links_no_texto.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/abrir_com.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/icones_arquivo.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

namespace links_da_conversa {

namespace {
const QSet<QString>& extensoesDeDownload() {
    static const QSet<QString> s{u"7z"_qs,  u"apk"_qs,  u"csv"_qs, u"doc"_qs,  u"docx"_qs,
                                 u"exe"_qs, u"gif"_qs,  u"glb"_qs, u"jpeg"_qs, u"jpg"_qs,
                                 u"pdf"_qs, u"png"_qs,  u"ppt"_qs, u"pptx"_qs, u"rar"_qs,
                                 u"tar"_qs, u"webp"_qs, u"xls"_qs, u"xlsx"_qs, u"zip"_qs};
    return s;
}
const QSet<QString>& extensoesDeReferencia() {
    static const QSet<QString> s{
        u"7z"_qs,     u"apk"_qs,  u"bat"_qs,  u"c"_qs,    u"cpp"_qs,  u"cs"_qs,  u"css"_qs,  u"csv"_qs,
        u"dart"_qs,   u"db"_qs,   u"doc"_qs,  u"docx"_qs, u"exe"_qs,  u"gif"_qs, u"glb"_qs,  u"html"_qs,
        u"java"_qs,   u"jpeg"_qs, u"jpg"_qs,  u"js"_qs,   u"json"_qs, u"md"_qs,  u"mjs"_qs,  u"pdf"_qs,
        u"php"_qs,    u"png"_qs,  u"ppt"_qs,  u"pptx"_qs, u"ps1"_qs,  u"py"_qs,  u"rar"_qs,  u"sql"_qs,
        u"sqlite"_qs, u"svg"_qs,  u"tar"_qs,  u"ts"_qs,   u"tsx"_qs,  u"txt"_qs, u"webp"_qs, u"xls"_qs,
        u"xlsx"_qs,   u"xml"_qs,  u"yaml"_qs, u"yml"_qs,  u"zip"_qs};
    return s;
}
const QSet<QString>& extensoesDeBanco() {
    static const QSet<QString> s{u"db"_qs, u"sqlite"_qs, u"sql"_qs};
    return s;
}
const QSet<QString>& nomesDeBanco() {
    static const QSet<QString> s{u"mysql"_qs,   u"postgres"_qs, u"postgresql"_qs,
                                 u"mongodb"_qs, u"sqlite"_qs,   u"supabase"_qs};
    return s;
}

void avisar(QWidget* contexto, const QString& texto) {
    AvisoNoTopo::esconderAvisos();
    if (contexto) AvisoNoTopo::avisarNoTopo(contexto, idioma::t(texto));
}
} // namespace

std::optional<QUrl> uriWebSeguraDaConversa(const QString& texto) {
    // Read leniently, as a model writes it: a space in a path is an address still.
    const QUrl url(texto.trimmed(), QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    const QString esquema = url.scheme().toLower();
    if ((esquema != u"http" && esquema != u"https") || url.host().isEmpty()) return std::nullopt;
    return url;
}

QString extensaoDeParaTeste(const QString& texto) {
    qsizetype corte = texto.size();
    for (const QChar c : {QChar(u'?'), QChar(u'#')}) {
        const qsizetype i = texto.indexOf(c);
        if (i >= 0) corte = qMin(corte, i);
    }
    const QString caminho = texto.left(corte).replace(u'\\', u'/');
    const QString nome = caminho.mid(caminho.lastIndexOf(u'/') + 1);
    const qsizetype ponto = nome.lastIndexOf(u'.');
    if (ponto <= 0 || ponto == nome.size() - 1) return {};
    return nome.mid(ponto + 1).toLower();
}

bool linkEhDownloadDaConversa(const QString& destino, const QString& visivel) {
    static const QRegularExpression palavras(u"\\b(?:baixar|download|salvar|instalador|arquivo)\\b"_qs,
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::UseUnicodePropertiesOption);
    return extensoesDeDownload().contains(extensaoDeParaTeste(destino)) || palavras.match(visivel).hasMatch();
}

QString decodificarComponenteUriSemFalharParaTeste(const QString& texto) {
    static const QRegularExpression quebrado(u"%(?![0-9A-Fa-f]{2})"_qs);
    if (quebrado.match(texto).hasMatch()) return texto;
    const QString r = QString::fromUtf8(QByteArray::fromPercentEncoding(texto.toUtf8()));
    return r.contains(QChar::ReplacementCharacter) ? texto : r;
}

std::optional<QString> nomeVisualizavelDoLink(const QString& destino, const QString& visivel) {
    const QUrl url(destino, QUrl::TolerantMode);
    QString segmento;
    if (url.isValid()) {
        const QStringList partes = url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
        if (!partes.isEmpty()) segmento = decodificarComponenteUriSemFalharParaTeste(partes.last());
    }
    if (!segmento.isEmpty() && arquivoPodeSerVisualizado(segmento)) return segmento;
    const QString limpo = visivel.trimmed();
    if (!limpo.isEmpty() && arquivoPodeSerVisualizado(limpo)) return limpo;
    static const QRegularExpression nomeNoTexto(
        u"([a-z0-9_. -]+\\.[a-z0-9]{1,10})(?:\\s*\\((?:line|linha)\\s+\\d+\\))?"_qs,
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = nomeNoTexto.match(visivel); m.hasMatch()) {
        const QString nome = m.captured(1).trimmed();
        if (arquivoPodeSerVisualizado(nome)) return nome;
    }
    static const QRegularExpression tipo(u"\\b(pdf|docx?|xlsx?|csv|pptx?|md|markdown|txt|json|html?)\\b"_qs,
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = tipo.match(visivel);
    if (!m.hasMatch()) return std::nullopt;
    static const QRegularExpression estranhos(u"[^a-zA-Z0-9 _.-]"_qs);
    static const QRegularExpression espacos(u"\\s+"_qs);
    QString base = QString(visivel).remove(estranhos).trimmed().replace(espacos, u"-"_qs);
    if (base.isEmpty()) base = u"arquivo"_qs;
    return base + u'.' + m.captured(1).toLower();
}

std::optional<int> linhaDaReferenciaDaConversa(const QString& destino, const QString& visivel) {
    static const QRegularExpression padroes[] = {
        QRegularExpression(u"\\((?:line|linha)\\s+(\\d+)\\)"_qs, QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(u"#L(\\d+)"_qs, QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(u"\\.(?:[a-z0-9]{1,10}):(\\d+)(?::\\d+)?(?:\\D|$)"_qs,
                           QRegularExpression::CaseInsensitiveOption)};
    for (const QString& texto : {visivel, destino}) {
        for (const auto& p : padroes) {
            const auto m = p.match(texto);
            if (!m.hasMatch()) continue;
            const int n = m.captured(1).toInt();
            if (n > 0) return n;
            break;
        }
    }
    return std::nullopt;
}

TipoReferenciaDaConversa tipoReferenciaDaConversa(const QString& texto) {
    const QString t = texto.trimmed();
    const QString ext = extensaoDeParaTeste(t);
    if (extensoesDeReferencia().contains(ext))
        return extensoesDeBanco().contains(ext) ? TipoReferenciaDaConversa::banco
                                                : TipoReferenciaDaConversa::arquivo;
    static const QRegularExpression prefixoDeBanco(u"^(?:db|database|banco|tabela|table|schema):"_qs,
                                                   QRegularExpression::CaseInsensitiveOption);
    if (prefixoDeBanco.match(t).hasMatch() || nomesDeBanco().contains(t.toLower()))
        return TipoReferenciaDaConversa::banco;
    if (t.startsWith(u'/') && !t.contains(u'\\')) return TipoReferenciaDaConversa::codigo;
    if (!t.contains(u'/') && !t.contains(u'\\')) return TipoReferenciaDaConversa::codigo;
    if (t.contains(u"://"_qs)) return TipoReferenciaDaConversa::codigo;
    return TipoReferenciaDaConversa::pasta;
}

QString hostDoLink(const QUrl& uri) {
    return links_no_texto::hostDoLink(uri);
}

std::optional<QString> caminhoLocalDoLinkParaTeste(const QString& destino,
                                                   const std::optional<QString>& raiz) {
    if (!raiz) return std::nullopt;
    const auto candidato = referencia_arquivo::referenciaDentroDoProjeto(destino, *raiz);
    if (!candidato) return std::nullopt;
    // The deepest part of the path that exists says where the file really is, so a
    // folder linked out of the project is caught before its file exists.
    try {
        if (!nucleo::Cerca(*raiz).contem(*candidato)) return std::nullopt;
    } catch (const nucleo::ForaDaCerca&) {
        return std::nullopt;
    }
    return candidato;
}

QCoro::Task<> abrirLinkDaConversa(QWidget* contexto, QString destino, std::optional<QString> raiz,
                                  QString visivel) {
    QPointer<QWidget> quem(contexto);
    if (const auto caminho = caminhoLocalDoLinkParaTeste(destino, raiz)) {
        const QUrl arquivo = QUrl::fromLocalFile(*caminho);
        const std::optional<QString> semConteudo;
        co_await abrir_com::mostrarAbrirCom(contexto, arquivo, *caminho, raiz, true, semConteudo);
        co_return;
    }
    const auto uri = uriWebSeguraDaConversa(destino);
    if (!quem) co_return;
    // An address with user information before its host is never offered for opening.
    if (!uri || !uri->userInfo().isEmpty()) {
        avisar(quem, u"Não consegui abrir este link."_qs);
        co_return;
    }
    const QUrl endereco = *uri;
    co_await mostrarAcoesDoLink(quem, endereco, visivel);
}

QCoro::Task<> mostrarAcoesDoLink(QWidget* contexto, QUrl uri, QString rotulo) {
    QPointer<QWidget> anfitriao(contexto);
    QPointer<DialogoDoLink> dialogo = new DialogoDoLink(uri, rotulo, contexto ? contexto->window() : nullptr);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    auto escolha = std::make_shared<QString>();
    std::shared_ptr<SinalDeFim> fim(new SinalDeFim, [](SinalDeFim* s) { s->deleteLater(); });
    QObject::connect(dialogo.data(), &QDialog::finished, fim.get(),
                     [d = dialogo.data(), escolha, f = fim.get()] {
                         *escolha = d->escolha();
                         f->completar();
                     });
    dialogo->open();
    co_await fim->aguardar();
    const QString texto = uri.toString(QUrl::FullyEncoded);
    if (*escolha == u"copiar") {
        QApplication::clipboard()->setText(texto);
        avisar(anfitriao, u"Link copiado"_qs);
    } else if (*escolha == u"abrir") {
        bool abriu = false;
        try {
            abriu = abrir_externo::abrir(uri);
        } catch (...) {
            abriu = false;
        }
        if (!abriu) {
            QApplication::clipboard()->setText(texto);
            avisar(anfitriao, u"Não consegui abrir o navegador. Link copiado."_qs);
        }
    }
}

} // namespace links_da_conversa

DialogoDoLink::DialogoDoLink(const QUrl& uri, const QString& rotulo, QWidget* pai) : QDialog(pai) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"link-acoes"_qs);
    // Between 260 and 440 wide as a rule; the action row may ask for a little more so no
    // button is ever cut.
    setMinimumWidth(260);
    setMaximumWidth(520);
    setWindowTitle(idioma::t(u"Abrir link"_qs));
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(0);
    const QString host = links_da_conversa::hostDoLink(uri);
    const QString texto = uri.toString(QUrl::FullyEncoded);

    auto* topo = new QHBoxLayout();
    topo->setSpacing(9);
    auto* glifo = new QLabel(this);
    glifo->setPixmap(recursos::iconeDaInterface(u"link"_qs, c.primaria).pixmap(20, 20));
    topo->addWidget(glifo, 0, Qt::AlignTop);
    const QString r = rotulo.trimmed();
    // The link's text, host and address come from the model: plain text.
    _titulo = componentes::rotuloDeTexto((!r.isEmpty() && r != texto) ? r : host, this);
    _titulo->setObjectName(u"link-acoes-titulo"_qs);
    QFont ft = tema::atual().fonte(tema::Papel::corpo);
    ft.setPixelSize(qRound(16 * tema::atual().escalaTexto()));
    ft.setWeight(QFont::DemiBold);
    _titulo->setFont(ft);
    _titulo->setWordWrap(true);
    _titulo->setMaximumHeight(QFontMetrics(ft).lineSpacing() * 2 + 2);
    topo->addWidget(_titulo, 1);
    coluna->addLayout(topo);
    coluna->addSpacing(tema::espaco::m);

    QLabel* rotuloHost = componentes::rotuloDeTexto(host, this);
    QFont fh = tema::atual().fonte(tema::Papel::corpo);
    fh.setPixelSize(qRound(13 * tema::atual().escalaTexto()));
    fh.setWeight(QFont::Bold);
    rotuloHost->setFont(fh);
    coluna->addWidget(rotuloHost);
    coluna->addSpacing(tema::espaco::p);

    QLabel* caixa = componentes::rotuloDeTexto(texto, this);
    caixa->setMaximumWidth(440 - 2 * tema::espaco::gg);
    caixa->setObjectName(u"link-acoes-url"_qs);
    caixa->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    caixa->setWordWrap(true);
    QFont fm = tema::atual().fonte(tema::Papel::monoespacado);
    fm.setPixelSize(qRound(12.5 * tema::atual().escalaTexto()));
    caixa->setFont(fm);
    QColor fundo = c.containerMaisAlto;
    fundo.setAlphaF(0.55);
    caixa->setStyleSheet(u"QLabel#link-acoes-url { background: "_qs + tema::css(fundo) +
                         u"; border: 1px solid "_qs + tema::css(c.contornoVariante) +
                         u"; border-radius: 8px; padding: 8px; }"_qs);
    coluna->addWidget(caixa);
    coluna->addSpacing(tema::espaco::p);
    auto* cuidado = new QLabel(idioma::t(u"Confira o endereço antes de abrir."_qs), this);
    cuidado->setObjectName(u"link-acoes-cuidado"_qs);
    QFont fc = tema::atual().fonte(tema::Papel::legenda);
    cuidado->setFont(fc);
    cuidado->setWordWrap(true);
    cuidado->setStyleSheet(u"color: "_qs + tema::css(c.naSuperficieVariante) + u";"_qs);
    coluna->addWidget(cuidado);
    coluna->addSpacing(tema::espaco::g);

    auto* botoes = new QHBoxLayout();
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch();
    auto* fechar = new QPushButton(idioma::t(u"Fechar"_qs), this);
    fechar->setObjectName(u"link-acoes-fechar"_qs);
    fechar->setFlat(true);
    fechar->setAutoDefault(false);
    auto* copiar = new QPushButton(recursos::iconeDaInterface(u"copiar"_qs, c.primaria),
                                   idioma::t(u"Copiar link"_qs), this);
    copiar->setObjectName(u"link-acoes-copiar"_qs);
    copiar->setIconSize(QSize(17, 17));
    copiar->setProperty("papel", u"contornado"_qs);
    copiar->setAutoDefault(false);
    auto* abrir = new QPushButton(recursos::iconeDaInterface(u"abrirFora"_qs, c.naPrimaria),
                                  idioma::t(u"Abrir no navegador"_qs), this);
    abrir->setObjectName(u"link-acoes-abrir"_qs);
    abrir->setIconSize(QSize(17, 17));
    abrir->setProperty("papel", u"preenchido"_qs);
    abrir->setDefault(true);
    botoes->addWidget(fechar);
    botoes->addWidget(copiar);
    botoes->addWidget(abrir);
    coluna->addLayout(botoes);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(copiar, &QPushButton::clicked, this, [this] {
        _escolha = u"copiar"_qs;
        accept();
    });
    connect(abrir, &QPushButton::clicked, this, [this] {
        _escolha = u"abrir"_qs;
        accept();
    });
    abrir->setFocus();
}

QString DialogoDoLink::titulo() const {
    return _titulo->text();
}

namespace {

constexpr int ladoDoGlifo = 13;
constexpr int ladoDoIconeDoChip = 19;

qreal pixels(const QFont& f) {
    return f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
}

QColor comOpacidade(QColor c, double alfa) {
    c.setAlphaF(c.alphaF() * alfa);
    return c;
}

} // namespace

LinkDaConversa::LinkDaConversa(const QString& rotulo, const QString& destino, bool emEtiqueta)
    : _destino(destino), _etiqueta(emEtiqueta) {
    using namespace links_da_conversa;
    const QString r = rotulo.trimmed();
    _cru = r.isEmpty() || r == destino;
    _mostrado = _cru ? destino : r;
    _web = uriWebSeguraDaConversa(destino);
    if (linkEhDownloadDaConversa(destino, rotulo))
        _icone = u"baixar"_qs;
    else if (!_web && nomeVisualizavelDoLink(destino, rotulo))
        _icone = u"documento"_qs;
}

QString LinkDaConversa::dica() const {
    return _web ? QString() : _destino;
}

int LinkDaConversa::larguraDaCaixa(const QString& mostrado, bool comIcone, bool emEtiqueta,
                                   int larguraDaJanela) {
    const int maximo = qBound(80, larguraDaJanela - 40, 720);
    const qsizetype pontos = mostrado.toUcs4().size();
    const double largura = pontos * 8.2 + (comIcone ? 18 : 0) + (emEtiqueta ? 16 : 2);
    return qBound(24, qCeil(largura), qMax(24, maximo));
}

QFont LinkDaConversa::fonteDoLink(const QFont& envolvente) {
    QFont f = envolvente;
    const qreal tamanho =
        envolvente.pixelSize() > 0 || envolvente.pointSizeF() > 0 ? pixels(envolvente) : 14.5;
    // Whole pixels: 14.5 is drawn at 14.
    f.setPixelSize(qMax(1, qFloor(qMin<qreal>(tamanho, 14.5))));
    f.setWeight(QFont::Medium);
    f.setUnderline(false);
    return f;
}

QStringList LinkDaConversa::linhas(const QFont& envolvente, qreal larguraDaCaixa) const {
    const QFont f = fonteDoLink(envolvente);
    const qreal interna = larguraDaCaixa - (_icone.isEmpty() ? 0 : 18) - (_etiqueta ? 16 : 2);
    if (_cru) return TextoRico::quebrarEmLinhas(_mostrado, f, interna);
    return {QFontMetricsF(f).elidedText(_mostrado, Qt::ElideRight, qMax<qreal>(1, interna))};
}

QSizeF LinkDaConversa::tamanho(const QFont& fonte, qreal largura, int larguraDaJanela) const {
    const QFont f = fonteDoLink(fonte);
    // The rule's width is an estimate of the text's; a text that needs less keeps its own
    // width, so no gap opens before the punctuation that follows the link.
    const qreal natural = QFontMetricsF(f).horizontalAdvance(_mostrado) + (_icone.isEmpty() ? 0 : 18) +
                          (_etiqueta ? 16 : 2) + 1;
    const qreal w = std::min({qreal(larguraDaCaixa(_mostrado, !_icone.isEmpty(), _etiqueta, larguraDaJanela)),
                              qMax<qreal>(24, natural), qMax<qreal>(24, largura)});
    const QFontMetricsF m(f);
    const qreal passo = 1.25 * pixels(f);
    const qsizetype n = linhas(fonte, w).size();
    // Its bottom is the line's baseline, where its last line of text sits: above it the
    // other lines and the tag's top padding (the tag's lower edge runs into the line's descent).
    const qreal altura = (_etiqueta ? 3 : 0) + m.ascent() + (n - 1) * passo;
    return {w, altura};
}

void LinkDaConversa::desenhar(QPainter& p, const QRectF& caixa, const QFont& fonte, bool passando) const {
    const tema::Cores& c = tema::atual().cores();
    const QFont f = fonteDoLink(fonte);
    const QFontMetricsF m(f);
    const qreal passo = 1.25 * pixels(f);
    const QStringList ls = linhas(fonte, caixa.width());
    const qreal ultima = caixa.bottom();
    const qreal primeira = ultima - (ls.size() - 1) * passo;
    const QColor cor = _etiqueta ? c.naSuperficieVariante : c.primaria;
    p.setRenderHint(QPainter::Antialiasing);
    if (_etiqueta) {
        const QRectF moldura(caixa.left() + 0.35, primeira - m.ascent() - 3, caixa.width() - 0.7,
                             (ls.size() - 1) * passo + m.ascent() + m.descent() + 6);
        p.setPen(QPen(comOpacidade(c.contornoVariante, 0.58), 0.7));
        p.setBrush(comOpacidade(c.containerMaisAlto, 0.46));
        p.drawRoundedRect(moldura, 6, 6);
    }
    qreal x = caixa.left() + (_etiqueta ? 7 : 1);
    if (!_icone.isEmpty()) {
        const qreal meio = primeira - (m.ascent() - m.descent()) / 2;
        const QRect lugar(qRound(x), qRound(meio - ladoDoGlifo / 2.0), ladoDoGlifo, ladoDoGlifo);
        recursos::iconeDaInterface(_icone, cor).paint(&p, lugar);
        x += ladoDoGlifo + 4;
    }
    p.setFont(f);
    for (int i = 0; i < ls.size(); ++i) {
        const qreal base = primeira + i * passo;
        p.setPen(cor);
        p.drawText(QPointF(x, base), ls.at(i));
        if (passando && !_etiqueta) {
            const qreal y = base + qMax<qreal>(1, m.underlinePos());
            p.setPen(QPen(comOpacidade(cor, 0.55), qMax<qreal>(1, m.lineWidth())));
            p.drawLine(QPointF(x, y), QPointF(x + m.horizontalAdvance(ls.at(i)), y));
        }
    }
}

ChipArquivoDaConversa::ChipArquivoDaConversa(const QString& caminho, std::optional<int> linha)
    : _caminho(caminho), _linha(linha) {
    const QStringList segmentos = QString(caminho).replace(u'\\', u'/').split(u'/');
    _nome = segmentos.last();
    _titulo = linha ? _nome + u':' + QString::number(*linha) : _nome;
    _pasta = segmentos.size() < 2 ? u"."_qs : segmentos.at(segmentos.size() - 2);
}

QString ChipArquivoDaConversa::dica() const {
    return _linha ? _caminho + u':' + QString::number(*_linha) : _caminho;
}

namespace {
struct FontesDoChip {
    QFont titulo;
    QFont pasta;
};
FontesDoChip fontesDoChip(const QFont& envolvente) {
    FontesDoChip r{envolvente, envolvente};
    r.titulo.setPixelSize(12);
    r.titulo.setWeight(QFont::DemiBold);
    r.titulo.setItalic(false);
    r.pasta.setPixelSize(10);
    r.pasta.setWeight(QFont::Normal);
    r.pasta.setItalic(false);
    return r;
}
constexpr int margemDoChipX = 8;
constexpr int margemDoChipY = 4;
} // namespace

QSizeF ChipArquivoDaConversa::tamanho(const QFont& fonte, qreal largura, int larguraDaJanela) const {
    const auto [ft, fp] = fontesDoChip(fonte);
    const QFontMetricsF mt(ft), mp(fp);
    const qreal maximo = std::min({qreal(larguraDaJanela - 64), qreal(300), largura});
    const qreal texto = qMax(mt.horizontalAdvance(_titulo), mp.horizontalAdvance(_pasta));
    const qreal w = qMin<qreal>(maximo, 2 * margemDoChipX + ladoDoIconeDoChip + 7 + qCeil(texto));
    const qreal h = 2 * margemDoChipY + qMax<qreal>(ladoDoIconeDoChip, mt.height() + mp.height());
    return {qMax<qreal>(48, w), h};
}

void ChipArquivoDaConversa::desenhar(QPainter& p, const QRectF& caixa, const QFont& fonte,
                                     bool passando) const {
    const tema::Cores& c = tema::atual().cores();
    const auto [ft, fp] = fontesDoChip(fonte);
    const QFontMetricsF mt(ft), mp(fp);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(comOpacidade(c.containerMaisAlto, 0.5));
    p.drawRoundedRect(caixa, 7, 7);
    if (passando) {
        p.setBrush(c.hover);
        p.drawRoundedRect(caixa, 7, 7);
    }
    const TipoDeArquivoVisual tipo = icones_arquivo::visualDoArquivo(_nome);
    const QRect icone(qRound(caixa.left() + margemDoChipX),
                      qRound(caixa.center().y() - ladoDoIconeDoChip / 2.0), ladoDoIconeDoChip,
                      ladoDoIconeDoChip);
    recursos::iconeDaInterface(tipo.icone, tipo.corNo(c)).paint(&p, icone);
    const qreal x = icone.right() + 1 + 7;
    const qreal largura = caixa.right() - margemDoChipX - x;
    const qreal topo = caixa.center().y() - (mt.height() + mp.height()) / 2;
    p.setFont(ft);
    p.setPen(c.naSuperficie);
    p.drawText(QPointF(x, topo + mt.ascent()), mt.elidedText(_titulo, Qt::ElideRight, largura));
    p.setFont(fp);
    p.setPen(c.naSuperficieVariante);
    p.drawText(QPointF(x, topo + mt.height() + mp.ascent()), mp.elidedText(_pasta, Qt::ElideRight, largura));
}
