#include "ui/mensagem/blocos_simples.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/tema.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QFont fonteDeCodigo() {
    QFont f = tema::atual().fonte(tema::Papel::monoespacado);
    f.setPixelSize(qRound(13 * tema::atual().escalaTexto()));
    return f;
}
} // namespace

BlocoDeCodigo::BlocoDeCodigo(const QString& linguagem, const QString& codigo, bool escuro, QWidget* pai)
    : QFrame(pai), _linguagem(linguagem), _codigo(codigo) {
    Q_UNUSED(escuro);
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"bloco-de-codigo"_qs);
    setProperty("textoSimples", codigo);
    setStyleSheet(u"BlocoDeCodigo, BlocoDeTextoEditavel { background: "_qs + tema::css(c.superficieVariante) +
                  u"; border: 1px solid "_qs + tema::css(c.contornoVariante) + u"; border-radius: "_qs +
                  QString::number(tema::raio::pequeno) + u"px; }"_qs);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::xs, tema::espaco::p);
    coluna->setSpacing(tema::espaco::xs);
    auto* topo = new QHBoxLayout();
    auto* nome = new QLabel(linguagem.isEmpty() ? idioma::t(u"código"_qs) : linguagem, this);
    nome->setFont(tema::atual().fonte(tema::Papel::legenda));
    nome->setStyleSheet(u"color: "_qs + tema::css(c.naSuperficieVariante) +
                        u"; background: transparent; border: none;"_qs);
    topo->addWidget(nome);
    topo->addStretch();
    auto* copiar = new QToolButton(this);
    copiar->setObjectName(u"copiar-codigo"_qs);
    copiar->setIcon(recursos::iconeDaInterface(u"copiar"_qs, c.naSuperficieVariante));
    copiar->setIconSize(QSize(16, 16));
    copiar->setAutoRaise(true);
    copiar->setToolTip(idioma::t(u"Copiar código"_qs));
    connect(copiar, &QToolButton::clicked, this, [this] {
        QApplication::clipboard()->setText(_codigo);
        Q_EMIT copiado(_codigo);
    });
    topo->addWidget(copiar);
    coluna->addLayout(topo);
    _texto = new TextoRico(this);
    _texto->setStyleSheet(u"background: transparent; border: none;"_qs);
    definirHtmlDoCodigo(_codigo.toHtmlEscaped());
    coluna->addWidget(_texto);
}

void BlocoDeCodigo::definirHtmlDoCodigo(const QString& html) {
    _texto->definir(u"<p style=\"white-space: pre-wrap; margin: 0px;\">"_qs + html + u"</p>"_qs,
                    fonteDeCodigo(), tema::atual().cores().naSuperficie);
}

BlocoDeTextoEditavel::BlocoDeTextoEditavel(const QString& codigo, const QString& chave, bool escuro,
                                           std::function<void(const QString&)> aoSalvar, QWidget* pai)
    : BlocoDeCodigo(u"texto"_qs, codigo, escuro, pai), _aoSalvar(std::move(aoSalvar)) {
    setObjectName(chave);
}

void BlocoDeTextoEditavel::salvar(const QString& novo) {
    if (_aoSalvar) _aoSalvar(novo);
}

TabelaDaConversa::TabelaDaConversa(const QList<markdown::LinhaDaTabela>& linhas,
                                   const markdown::EstiloDoMarkdown& estilo, QWidget* pai)
    : QFrame(pai) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"tabela"_qs);
    setStyleSheet(u"TabelaDaConversa { border: 1px solid "_qs + tema::css(c.contornoVariante) +
                  u"; border-radius: "_qs + QString::number(tema::raio::pequeno) + u"px; }"_qs);
    auto* grade = new QGridLayout(this);
    grade->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::xs);
    grade->setHorizontalSpacing(tema::espaco::g);
    grade->setVerticalSpacing(tema::espaco::xs);
    QFont corpo = tema::atual().fonte(tema::Papel::corpo);
    corpo.setPixelSize(qRound(estilo.tamanhoDoCorpo * tema::atual().escalaTexto()));
    QStringList simples;
    for (int l = 0; l < linhas.size(); ++l) {
        const auto& linha = linhas.at(l);
        QList<QString> textos;
        for (int col = 0; col < linha.celulas.size(); ++col) {
            const auto& celula = linha.celulas.at(col);
            auto* t = new TextoRico(this);
            QString alinhar = celula.alinhamento == Qt::AlignHCenter ? u"center"_qs
                              : celula.alinhamento == Qt::AlignRight ? u"right"_qs
                                                                     : u"left"_qs;
            const QString html = linha.cabecalho ? u"<b>"_qs + celula.html + u"</b>"_qs : celula.html;
            t->definir(u"<p align=\""_qs + alinhar + u"\">"_qs + html + u"</p>"_qs, corpo, estilo.corDoTexto);
            connect(t, &TextoRico::linkAtivado, this, &TabelaDaConversa::linkAtivado);
            grade->addWidget(t, l, col);
            textos.append(celula.texto);
            _colunas = qMax(_colunas, int(col + 1));
        }
        _textos.append(textos);
        simples.append(textos.join(u'\t'));
    }
    _linhas = int(linhas.size());
    setProperty("textoSimples", simples.join(u'\n'));
}

QString TabelaDaConversa::textoDaCelula(int linha, int coluna) const {
    if (linha < 0 || linha >= _textos.size() || coluna < 0 || coluna >= _textos.at(linha).size()) return {};
    return _textos.at(linha).at(coluna);
}

ImagemDaConversa::ImagemDaConversa(const QString& destino, bool sensivel, bool podeGuardar, QWidget* pai)
    : QFrame(pai), _destino(destino), _sensivel(sensivel) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"imagem-da-conversa"_qs);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(u"ImagemDaConversa { background: "_qs + tema::css(c.superficieVariante) +
                  u"; border-radius: "_qs + QString::number(tema::raio::pequeno) + u"px; }"_qs);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    const QString host = QUrl(destino).host();
    auto* rotulo = new QLabel((sensivel ? idioma::t(u"Imagem sensível"_qs) : idioma::t(u"Imagem"_qs)) +
                                  (host.isEmpty() ? QString() : u" · "_qs + host),
                              this);
    rotulo->setStyleSheet(u"color: "_qs + tema::css(c.naSuperficieVariante) +
                          u"; background: transparent;"_qs);
    rotulo->setToolTip(idioma::t(u"Abrir imagem"_qs));
    linha->addWidget(rotulo, 1);
    if (podeGuardar) {
        auto* guardar = new QToolButton(this);
        guardar->setObjectName(u"guardar-imagem-sensivel"_qs);
        guardar->setText(idioma::t(u"Guardar imagem"_qs));
        guardar->setAutoRaise(true);
        connect(guardar, &QToolButton::clicked, this, [this] { Q_EMIT guardarPedido(_destino); });
        linha->addWidget(guardar);
    }
    setProperty("textoSimples", destino);
}

void ImagemDaConversa::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint()))
        Q_EMIT abrirPedido(_destino);
    QFrame::mouseReleaseEvent(evento);
}
