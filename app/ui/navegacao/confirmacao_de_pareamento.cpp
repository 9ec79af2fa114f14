#include "ui/navegacao/confirmacao_de_pareamento.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmacaoDePareamento::ConfirmacaoDePareamento(QWidget* pai) : QDialog(pai) {
    setModal(true);
    setWindowTitle(idioma::t(u"Autorizar este computador?"_qs));
    setMinimumWidth(400);
    setMaximumWidth(480);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::g);

    auto* icone = new QLabel;
    const int lado = tema::icone::acao + tema::espaco::xs * 2;
    icone->setPixmap(
        recursos::iconeDaInterface(u"aviso"_qs, tema::atual().cores().primaria).pixmap(lado, lado));
    icone->setAlignment(Qt::AlignHCenter);
    coluna->addWidget(icone);
    auto* titulo = componentes::rotulo(idioma::t(u"Autorizar este computador?"_qs), "tituloDeDialogo");
    titulo->setAlignment(Qt::AlignHCenter);
    coluna->addWidget(titulo);
    auto* texto = componentes::rotulo(
        idioma::t(u"Um link pede que este computador execute as ferramentas de uma conversa conduzida pelo "
                  u"painel web. Autorize somente se foi você quem abriu este link."_qs),
        "secundario");
    texto->setObjectName(QStringLiteral("conteudo"));
    coluna->addWidget(texto);

    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch();
    _recusar = componentes::botao(idioma::t(u"Agora não"_qs));
    _autorizar = componentes::botao(idioma::t(u"Autorizar"_qs), "preenchido");
    botoes->addWidget(_recusar);
    botoes->addWidget(_autorizar);
    coluna->addLayout(botoes);
    connect(_recusar, &QPushButton::clicked, this, &QDialog::reject);
    connect(_autorizar, &QPushButton::clicked, this, &QDialog::accept);
    // A stray Enter never authorises.
    _recusar->setDefault(true);
}
