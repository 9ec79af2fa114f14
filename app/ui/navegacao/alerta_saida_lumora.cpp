#include "ui/navegacao/alerta_saida_lumora.h"

#include "core/avisos/bandeja.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AlertaSaidaLumora::AlertaSaidaLumora(int quantidade, QWidget* pai) : QDialog(pai) {
    setModal(true);
    setWindowTitle(idioma::t(u"Sair do Lumora?"_qs));
    setMinimumWidth(400);
    setMaximumWidth(480);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::g);

    auto* icone = new QLabel;
    const int lado = tema::icone::acao + tema::espaco::xs * 2;
    icone->setPixmap(recursos::iconeDaInterface(u"aviso"_qs, tema::atual().cores().erro).pixmap(lado, lado));
    icone->setAlignment(Qt::AlignHCenter);
    coluna->addWidget(icone);
    auto* titulo = componentes::rotulo(idioma::t(u"Sair do Lumora?"_qs), "tituloDeDialogo");
    titulo->setAlignment(Qt::AlignHCenter);
    coluna->addWidget(titulo);
    auto* texto = componentes::rotulo(
        bandeja::mensagemChatsTrabalhando(quantidade) + u"\n\n" +
            idioma::t(
                u"Se sair, as respostas e ferramentas em execução serão interrompidas. Realmente deseja fechar o Lumora?"_qs),
        "secundario");
    texto->setObjectName(QStringLiteral("conteudo"));
    coluna->addWidget(texto);

    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch();
    _continuar = componentes::botao(idioma::t(u"Continuar trabalhando"_qs));
    _sair = componentes::botao(idioma::t(u"Sair do Lumora"_qs), "perigo");
    botoes->addWidget(_continuar);
    botoes->addWidget(_sair);
    coluna->addLayout(botoes);
    connect(_continuar, &QPushButton::clicked, this, &QDialog::reject);
    connect(_sair, &QPushButton::clicked, this, &QDialog::accept);
    _continuar->setDefault(true);
}
