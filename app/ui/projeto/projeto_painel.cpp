#include "ui/projeto/projeto_painel.h"

#include "core/base/assincrono.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

ProjetoPainel::ProjetoPainel(Projeto projeto, QWidget* pai) : QWidget(pai), _projeto(std::move(projeto)) {
    setObjectName(QStringLiteral("projeto-painel"));
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::m, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);

    auto* topo = new QHBoxLayout;
    auto* icone = new QLabel(this);
    icone->setPixmap(recursos::iconeDaInterface(
                         _projeto.remoto() ? QStringLiteral("servidor") : QStringLiteral("pasta"), c.primaria)
                         .pixmap(20, 20));
    topo->addWidget(icone);
    auto* nome = componentes::rotulo(projeto::nomeVisivel(_projeto), "tituloDeDialogo", this);
    nome->setObjectName(QStringLiteral("nome"));
    topo->addWidget(nome, 1);
    auto* fecharBotao = new QToolButton(this);
    fecharBotao->setObjectName(QStringLiteral("fechar"));
    fecharBotao->setIcon(recursos::iconeDaInterface(QStringLiteral("fechar"), c.naSuperficieVariante));
    fecharBotao->setToolTip(idioma::t(QStringLiteral("Fechar")));
    fecharBotao->setAutoRaise(true);
    connect(fecharBotao, &QToolButton::clicked, this, &ProjetoPainel::fechar);
    topo->addWidget(fecharBotao);
    coluna->addLayout(topo);

    const QString onde = _projeto.remoto() ? _projeto.usuario + u'@' + _projeto.host + u':' + _projeto.caminho
                                           : _projeto.caminho;
    auto* caminho = componentes::rotulo(onde, "secundario", this);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setTextInteractionFlags(Qt::TextSelectableByMouse);
    coluna->addWidget(caminho);

    _estado = componentes::rotulo(idioma::t(QStringLiteral("Carregando…")), "secundario", this);
    _estado->setObjectName(QStringLiteral("estado"));
    _estado->setWordWrap(true);
    coluna->addWidget(_estado);

    _lista = new QListWidget(this);
    _lista->setObjectName(QStringLiteral("arquivos"));
    _lista->setFrameShape(QFrame::NoFrame);
    _lista->setVisible(false);
    coluna->addWidget(_lista, 1);
    coluna->addStretch();

    assincrono::soltar(_carregar(), QStringLiteral("[projeto] listar: "));
}

QCoro::Task<> ProjetoPainel::_carregar() {
    QPointer<ProjetoPainel> self(this);
    const Projeto projeto = _projeto;
    QList<arquivos_do_projeto::ItemArquivo> itens;
    QString falha;
    try {
        itens = co_await arquivos_do_projeto::listar(Zona{}, projeto.caminho, projeto);
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    const tema::Cores& c = tema::atual().cores();
    if (!falha.isEmpty()) {
        _estado->setText(idioma::t(falha));
    } else if (itens.isEmpty()) {
        _estado->setText(idioma::t(QStringLiteral("Pasta vazia")));
    } else {
        _estado->setVisible(false);
        _lista->setVisible(true);
        for (const auto& item : itens) {
            auto* linha = new QListWidgetItem(
                recursos::iconeDaInterface(item.pasta ? QStringLiteral("pasta") : QStringLiteral("documento"),
                                           c.naSuperficieVariante),
                item.nome, _lista);
            if (!item.pasta) linha->setToolTip(QLocale().formattedDataSize(item.tamanho));
        }
    }
    Q_EMIT carregado();
}
