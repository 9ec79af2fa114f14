#include "ui/ajustes/chave_na_nuvem_ui.h"

#include "core/app_state/religador/religador.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

InterruptorChaveNaNuvem::InterruptorChaveNaNuvem(Religador& religador, QWidget* pai, Store& loja)
    : QWidget(pai), _religador(religador), _loja(loja) {
    setObjectName(u"conexoes-chave-na-nuvem"_s);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::xs);
    _chave = new QCheckBox(idioma::t(u"Chave SSH vai para a nuvem sozinha"_s), this);
    _chave->setObjectName(u"conexoes-chave-na-nuvem-interruptor"_s);
    auto* subtitulo = componentes::rotulo(
        idioma::t(u"Ao conectar por SSH com um arquivo de chave, a chave sobe cifrada para o cofre da sua "
                  u"conta: é o "
                  u"que faz os seus outros aparelhos conectarem no mesmo servidor sem pedir nada."_s),
        "secundario", this);
    subtitulo->setWordWrap(true);
    _resultado = componentes::rotulo(QString(), "legenda", this);
    _resultado->setObjectName(u"conexoes-chaves-apagadas"_s);
    _resultado->setWordWrap(true);
    _resultado->hide();
    // As the page's other sections: what it does, then the control and its outcome.
    coluna->addWidget(subtitulo);
    coluna->addSpacing(tema::espaco::xs);
    coluna->addWidget(_chave);
    coluna->addWidget(_resultado);
    connect(_chave, &QCheckBox::clicked, this, [this](bool ligar) {
        assincrono::soltar(_trocar(ligar), u"[ssh-nuvem] nao troquei a chave na nuvem: "_s);
    });
    _redesenhar();
}

void InterruptorChaveNaNuvem::_redesenhar() {
    const QSignalBlocker sem(_chave);
    const Store& s = _loja;
    // A choice stored by an earlier version is kept as it was; only an unset one takes the default.
    _chave->setChecked(s.preferenciasCarregadas() && s.chaveNaNuvem());
    _chave->setEnabled(s.preferenciasCarregadas() && !_gravando && !_apagando);
}

QCoro::Task<> InterruptorChaveNaNuvem::_trocar(bool ligar) {
    const QPointer<InterruptorChaveNaNuvem> eu(this);
    _gravando = true;
    _redesenhar();
    const bool gravou = co_await _loja.setChaveNaNuvem(ligar);
    if (!eu) co_return;
    _gravando = false;
    _resultado->setVisible(!gravou);
    if (!gravou) _resultado->setText(idioma::t(u"Não consegui salvar esta escolha. Tente de novo."_s));
    _redesenhar();
    if (gravou && !ligar) _perguntarSeApaga();
}

void InterruptorChaveNaNuvem::_perguntarSeApaga() {
    auto* dialogo = new QDialog(window());
    dialogo->setObjectName(u"confirmarApagarChaves"_s);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    const componentes::BotoesDaConfirmacao botoes = componentes::montarConfirmacao(
        dialogo, idioma::t(u"Apagar do servidor as chaves que já subiram?"_s),
        idioma::t(
            u"As chaves SSH que este aparelho guardou no cofre da sua conta saem de lá, e os seus outros "
            u"aparelhos deixam de conectar com elas. Os arquivos de chave deste aparelho continuam como estão."_s),
        tema::atual().cores().erro, idioma::t(u"Manter no servidor"_s), idioma::t(u"Apagar do servidor"_s),
        "perigo");
    botoes.recusar->setObjectName(u"manter"_s);
    botoes.aceitar->setObjectName(u"apagar"_s);
    connect(dialogo, &QDialog::accepted, this,
            [this] { assincrono::soltar(_apagar(), u"[ssh-nuvem] nao apaguei as chaves: "_s); });
    _confirmacao = dialogo;
    dialogo->open();
}

QCoro::Task<> InterruptorChaveNaNuvem::_apagar() {
    const QPointer<InterruptorChaveNaNuvem> eu(this);
    _apagando = true;
    _resultado->setText(idioma::t(u"Apagando as chaves do servidor…"_s));
    _resultado->show();
    _redesenhar();
    QString texto;
    try {
        const Religador::ChavesApagadas r = co_await _religador.apagarChavesDoCofre();
        if (r.semConta) {
            texto = idioma::t(u"Entre na sua conta para apagar as chaves guardadas no servidor."_s);
        } else if (r.falharam > 0) {
            // Never "nothing was there" when the server refused some: they are still on it.
            texto =
                (r.apagadas > 0 ? QString::number(r.apagadas) + u' ' +
                                      idioma::t(u"chave(s) apagada(s) do servidor."_s) + u' '
                                : QString()) +
                QString::number(r.falharam) + u' ' +
                idioma::t(u"chave(s) ficaram no servidor porque ele recusou apagá-las. Tente novamente."_s);
        } else {
            texto = r.apagadas == 0 ? idioma::t(u"Não havia chave guardada no servidor."_s)
                                    : QString::number(r.apagadas) + u' ' +
                                          idioma::t(u"chave(s) apagada(s) do servidor."_s);
        }
    } catch (...) {
        depuracao::escrever(u"[ssh-nuvem] nao apaguei as chaves: "_s +
                            depuracao::textoDoErro(std::current_exception()));
        texto =
            idioma::t(u"Não consegui apagar as chaves do servidor. Confira a conexão com o Lumora e tente "
                      u"novamente."_s);
    }
    if (!eu) co_return;
    _apagando = false;
    _resultado->setText(texto);
    _redesenhar();
}
