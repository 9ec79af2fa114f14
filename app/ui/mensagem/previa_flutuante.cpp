#include "ui/mensagem/previa_flutuante.h"

#include "core/base/relogio.h"
#include "ui/base/tema.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QScrollArea>
#include <QVBoxLayout>

namespace previa_flutuante {

QRect posicaoDaPrevia(const QSize& area, const QSize& cartao, const QPoint& ancora) {
    const int W = area.width();
    const int H = area.height();
    const int w = qMin(cartao.width(), qMax(0, qMin(300, W - 16)));
    const int h = qMin(cartao.height(), qMax(0, H - 16));
    const int x = qBound(8, ancora.x(), qMax(8, W - w - 8));
    const int y = qBound(8, ancora.y() - h - 14, qMax(8, H - h - 8));
    return {x, y, w, h};
}

QString decoracao(const QString& nome) {
    const tema::Cores& c = tema::atual().cores();
    const QColor fundo = c.containerMaisAlto.isValid() ? c.containerMaisAlto : c.superficie;
    const QColor borda = c.contornoVariante.isValid() ? c.contornoVariante : c.naSuperficie;
    return u"QFrame#"_qs + nome + u" { background: "_qs + tema::css(fundo) + u"; border: 1px solid "_qs +
           tema::css(borda) + u"; border-radius: 12px; }"_qs;
}

} // namespace previa_flutuante

TextoComLinksSelecionavel::TextoComLinksSelecionavel(const QString& texto,
                                                     std::function<void(const QUrl&)> aoAbrir,
                                                     Conteudo conteudoDaPrevia, QWidget* pai)
    : QWidget(pai), _aoAbrir(std::move(aoAbrir)), _conteudo(std::move(conteudoDaPrevia)) {
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    _texto = new TextoRico(this);
    coluna->addWidget(_texto);
    _espera = new relogio::Temporizador(this);
    _fim = new relogio::Temporizador(this);
    connect(_espera, &relogio::Temporizador::disparou, this,
            [this] { _mostrar(_uriAgendada, _pontoAgendado); });
    connect(_fim, &relogio::Temporizador::disparou, this, &TextoComLinksSelecionavel::_esconder);
    connect(_texto, &TextoRico::ancoraSobOPonteiro, this,
            [this](const QString& ancora, const QPoint& global) {
                const int i = ancora.startsWith(u"#p"_qs) ? ancora.mid(2).toInt() : -1;
                if (i >= 0 && i < _partes.size() && _partes.at(i).url)
                    _agendar(QUrl(*_partes.at(i).url), global);
                else
                    _esconder();
            });
    connect(_texto, &TextoRico::linkAtivado, this, [this](const QString& ancora) {
        const int i = ancora.startsWith(u"#p"_qs) ? ancora.mid(2).toInt() : -1;
        if (i < 0 || i >= _partes.size() || !_partes.at(i).url) return;
        _esconder();
        if (_aoAbrir) _aoAbrir(QUrl(*_partes.at(i).url));
    });
    definirTexto(texto);
}

TextoComLinksSelecionavel::~TextoComLinksSelecionavel() {
    if (_previa) delete _previa.data();
}

void TextoComLinksSelecionavel::definirTexto(const QString& texto) {
    if (texto == _textoOriginal && !_partes.isEmpty()) return;
    _esconder();
    _textoOriginal = texto;
    _prepararTexto();
}

void TextoComLinksSelecionavel::_prepararTexto() {
    _partes = links_no_texto::partesComLinks(_textoOriginal);
    // A part whose address has no host or carries user information stays plain text.
    for (auto& p : _partes)
        if (p.url) {
            const QUrl u(*p.url);
            if (!u.isValid() || u.host().isEmpty() || !u.userInfo().isEmpty()) p.url.reset();
        }
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    f.setPixelSize(qRound(14.5 * tema::atual().escalaTexto()));
    _texto->definir(_html(), f, tema::atual().cores().naSuperficie);
}

QString TextoComLinksSelecionavel::_html() const {
    const tema::Cores& c = tema::atual().cores();
    QString r = u"<p style=\"white-space: pre-wrap; margin: 0px; line-height: 135%;\">"_qs;
    for (int i = 0; i < _partes.size(); ++i) {
        const auto& p = _partes.at(i);
        if (p.url) {
            r += u"<a href=\"#p"_qs + QString::number(i) + u"\" style=\"color:"_qs + tema::css(c.primaria) +
                 u"; text-decoration: underline;\">"_qs + p.texto.toHtmlEscaped() + u"</a>"_qs;
        } else if (p.texto.startsWith(u'@')) {
            r += u"<span style=\"color:"_qs + tema::css(c.primaria) + u"; font-weight:600;\">"_qs +
                 p.texto.toHtmlEscaped() + u"</span>"_qs;
        } else {
            r += p.texto.toHtmlEscaped();
        }
    }
    return r + u"</p>"_qs;
}

void TextoComLinksSelecionavel::_agendar(const QUrl& uri, const QPoint& global) {
    _esconder();
    _uriAgendada = uri;
    _pontoAgendado = global;
    _espera->iniciar(previa_flutuante::esperaMs);
}

void TextoComLinksSelecionavel::_mostrar(const QUrl& uri, const QPoint& global) {
    _espera->parar();
    _fim->parar();
    QWidget* janela = window();
    // Nothing shows over a window that is not laid out, or over a dialog that covers it.
    if (!isVisible() || !janela || janela->size().isEmpty()) return;
    if (QWidget* ativa = QApplication::activeModalWidget(); ativa && ativa != janela) return;
    if (_previa) delete _previa.data();
    auto* cartao = new QFrame(janela);
    cartao->setObjectName(u"previa-flutuante"_qs);
    cartao->setAttribute(Qt::WA_TransparentForMouseEvents);
    cartao->setStyleSheet(previa_flutuante::decoracao(u"previa-flutuante"_qs));
    auto* sombra = new QGraphicsDropShadowEffect(cartao);
    sombra->setColor(QColor(0, 0, 0, 0x33));
    sombra->setOffset(0, 6);
    sombra->setBlurRadius(18);
    cartao->setGraphicsEffect(sombra);
    auto* coluna = new QVBoxLayout(cartao);
    coluna->setContentsMargins(1, 1, 1, 1);
    auto* rolagem = new QScrollArea(cartao);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rolagem->setStyleSheet(u"QScrollArea { background: transparent; }"_qs);
    QWidget* conteudo = _conteudo ? _conteudo(uri) : nullptr;
    if (conteudo) rolagem->setWidget(conteudo);
    coluna->addWidget(rolagem);
    // The content's own size plus the card's border.
    const QSize desejado = (conteudo ? conteudo->sizeHint() : QSize(240, 80)) + QSize(4, 4);
    const QRect lugar =
        previa_flutuante::posicaoDaPrevia(janela->size(), desejado, janela->mapFromGlobal(global));
    cartao->setGeometry(lugar);
    cartao->show();
    cartao->raise();
    _previa = cartao;
    _uriDaPrevia = uri;
    _fim->iniciar(previa_flutuante::duracaoMs);
}

void TextoComLinksSelecionavel::_esconder() {
    _espera->parar();
    _fim->parar();
    if (!_previa) return;
    _previa->hide();
    _previa->deleteLater();
    _previa = nullptr;
}
