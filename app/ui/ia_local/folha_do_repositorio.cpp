#include "ui/ia_local/folha_do_repositorio.h"

#include "core/texto/idioma.h"
#include "ia_local/ia_local.h"
#include "ui/base/componentes.h"
#include "ui/ia_local/blocos_ia_local.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace bl = blocos_ia_local;

QString FolhaDoRepositorio::subtitulo(const OpcaoDoRepositorio& o, const std::optional<QString>& rotulo) {
    QString t = cabimento::gb(o.tamanho()) + u" GB"_s;
    if (o.arquivos.size() >= 2)
        t += u" · "_s + idioma::t(u"{n} partes"_s).replace(u"{n}"_s, QString::number(o.arquivos.size()));
    if (rotulo) t += u" · "_s + *rotulo;
    return t;
}

FolhaDoRepositorio::FolhaDoRepositorio(const RepositorioHf& repo, const IaLocal& ia, QWidget* pai)
    : QWidget(pai) {
    setObjectName(u"ia-local-folha-do-repositorio"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* dentro = new QWidget;
    auto* col = new QVBoxLayout(dentro);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(8);
    QLabel* titulo = bl::rotulo(repo.id, tema::Papel::tituloDeLista, c.naSuperficie, true);
    titulo->setObjectName(u"titulo"_s);
    titulo->setWordWrap(true);
    col->addWidget(titulo);
    QLabel* licenca = bl::rotulo(idioma::t(u"Licença"_s) + u": "_s +
                                     (repo.licenca.isEmpty() ? idioma::t(u"não informada"_s) : repo.licenca),
                                 tema::Papel::legenda, c.naSuperficieVariante);
    licenca->setObjectName(u"licenca"_s);
    col->addWidget(licenca);
    if (repo.restrito) {
        QLabel* r = bl::rotulo(
            idioma::t(
                u"Este modelo exige login e aceite de licença no site do Hugging Face. Escolha outro."_s),
            tema::Papel::corpo, c.erro);
        r->setObjectName(u"restrito"_s);
        r->setWordWrap(true);
        col->addWidget(r);
    }
    if (repo.opcoes.isEmpty()) {
        QLabel* nada = bl::rotulo(idioma::t(u"Este repositório não tem arquivos GGUF."_s), tema::Papel::corpo,
                                  c.naSuperficie);
        nada->setObjectName(u"sem-gguf"_s);
        col->addWidget(nada);
    }
    for (const OpcaoDoRepositorio& o : repo.opcoes) {
        const ModeloParaBaixar m = repo.paraBaixar(o);
        const std::optional<Veredito> v = ia.veredito(m.especificacao());
        auto* linha = new QWidget;
        linha->setObjectName(u"opcao-"_s + o.rotulo);
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(0, 4, 0, 4);
        l->setSpacing(10);
        QString marca = u"•"_s;
        QColor corDaMarca = c.naSuperficieVariante;
        if (v) {
            marca = u"●"_s;
            corDaMarca = bl::corDoSelo(v->selo, c);
        }
        QLabel* ponto = bl::rotulo(marca, tema::Papel::corpo, corDaMarca, true);
        ponto->setObjectName(u"marca"_s);
        l->addWidget(ponto);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(1);
        textos->addWidget(bl::rotulo(o.rotulo, tema::Papel::corpo, c.naSuperficie, true));
        QLabel* sub = bl::rotulo(subtitulo(o, v ? std::optional(v->rotulo()) : std::nullopt),
                                 tema::Papel::legenda, c.naSuperficieVariante);
        sub->setObjectName(u"subtitulo"_s);
        textos->addWidget(sub);
        l->addLayout(textos, 1);
        QPushButton* baixar = componentes::botao(idioma::t(u"Baixar"_s), "preenchido");
        baixar->setObjectName(u"baixar"_s);
        baixar->setEnabled(!repo.restrito && !(v && v->selo == Selo::naoCabe));
        connect(baixar, &QPushButton::clicked, this, [this, m] { Q_EMIT escolheu(m); });
        l->addWidget(baixar);
        col->addWidget(linha);
    }
    col->addStretch(1);
    rolagem->setWidget(dentro);
    fora->addWidget(rolagem);
}

PopoverDoRepositorio::PopoverDoRepositorio(QWidget* janela, const QRect& lugar, const RepositorioHf& repo,
                                           const IaLocal& ia)
    : QWidget(janela) {
    setObjectName(u"ia-local-repositorio-barreira"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(janela->rect());
    const tema::Cores& c = tema::atual().cores();
    _painel = new CaixaPintada(c.superficie, c.cartaoBorda, 14, this);
    _painel->setObjectName(u"ia-local-repositorio-popover"_s);
    _painel->setGeometry(lugar);
    auto* l = new QVBoxLayout(_painel);
    l->setContentsMargins(1, 1, 1, 1);
    auto* folha = new FolhaDoRepositorio(repo, ia);
    l->addWidget(folha);
    connect(folha, &FolhaDoRepositorio::escolheu, this, [this](const ModeloParaBaixar& m) {
        _escolhido = m;
        _fechar();
    });
    janela->installEventFilter(this);
    show();
    raise();
    setFocus();
}

void PopoverDoRepositorio::dispensar() {
    _fechar();
}

void PopoverDoRepositorio::_fechar() {
    if (_fechado) return;
    _fechado = true;
    hide();
    Q_EMIT terminou();
    close();
}

void PopoverDoRepositorio::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 31));
}

void PopoverDoRepositorio::mousePressEvent(QMouseEvent* e) {
    if (!_painel->geometry().contains(e->position().toPoint())) _fechar();
}

void PopoverDoRepositorio::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        _fechar();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool PopoverDoRepositorio::eventFilter(QObject* alvo, QEvent* e) {
    // The barrier follows the window's size.
    if (alvo == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(alvo, e);
}
