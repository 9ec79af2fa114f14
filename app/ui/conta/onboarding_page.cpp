#include "ui/conta/onboarding_page.h"

#include "core/base/assincrono.h"
#include "core/provedores/presets.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/conta/provider_page.h"
#include "ui/conta/seletor_de_provedor.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include <QCoro/QCoroFuture>

namespace onboarding {

QCoro::Task<const Preset*> showProviderPicker(QWidget* chamador) {
    QPointer<SeletorDeProvedor> seletor = new SeletorDeProvedor(chamador ? chamador->window() : nullptr);
    // The answer travels through a promise, not a queued signal of the picker: when its
    // window takes the picker down, a queued signal would never arrive.
    auto resposta = std::make_shared<QPromise<const Preset*>>();
    resposta->start();
    QFuture<const Preset*> futuro = resposta->future();
    QObject::connect(seletor.data(), &SeletorDeProvedor::fechou, [resposta](const Preset* escolhido) {
        resposta->addResult(escolhido);
        resposta->finish();
    });
    seletor->open();
    const Preset* escolhido = co_await futuro;
    if (seletor) seletor->deleteLater();
    co_return escolhido;
}

QPushButton* botaoDoSeletor(QWidget* pagina, const QString& texto, const char* papel,
                            std::function<void(const Preset&)> aoEscolher) {
    auto* botao = componentes::botao(texto, papel);
    botao->setObjectName(QStringLiteral("escolherProvedor"));
    QObject::connect(botao, &QPushButton::clicked, pagina, [pagina, aoEscolher] {
        auto escolher = [](QPointer<QWidget> dono,
                           std::function<void(const Preset&)> aoEscolher) -> QCoro::Task<> {
            const Preset* p = co_await showProviderPicker(dono.data());
            if (dono && p) aoEscolher(*p);
        };
        assincrono::soltar(escolher(pagina, aoEscolher), u"[provedores] o seletor de provedor falhou: "_qs);
    });
    return botao;
}

void abrirEditor(const Preset* preset) {
    auto abrir = [](const Preset* p) -> QCoro::Task<> {
        const std::optional<ProviderProfile> semPerfil;
        co_await ProviderPage::abrir(p, semPerfil);
    };
    assincrono::soltar(abrir(preset), u"[provedores] o editor de provedor falhou: "_qs);
}

} // namespace onboarding

OnboardingPage::OnboardingPage(QWidget* pai) : QWidget(pai) {
    QVBoxLayout* coluna = componentes::paginaEm(this, 520);

    coluna->addStretch();
    auto* cartao = new QFrame;
    cartao->setProperty("papel", QStringLiteral("cartao"));
    auto* c = new QVBoxLayout(cartao);
    c->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::gg);
    c->setSpacing(tema::espaco::m);
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDoApp(56));
    c->addWidget(icone);
    c->addWidget(componentes::rotulo(idioma::t(u"Boas-vindas ao Lumora"_qs), "tituloDePagina"));
    c->addWidget(componentes::rotulo(
        idioma::t(
            u"Configure um provedor de IA para começar a conversar. Suas conversas ficam neste computador."_qs),
        "secundario"));
    c->addWidget(onboarding::botaoDoSeletor(this, idioma::t(u"Escolher provedor"_qs), "preenchido",
                                            [this](const Preset& p) {
                                                _presetEscolhido = &p;
                                                Q_EMIT provedorEscolhido(p.id);
                                                onboarding::abrirEditor(&p);
                                            }),
                 0, Qt::AlignLeft);
    coluna->addWidget(cartao);
    coluna->addStretch();
}
