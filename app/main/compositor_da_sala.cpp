// The team room's composer is the messaging family's compact composer with its attachment
// menu and emoji panel; that family sits above the team screens, so the root hands it in.

#include "ui/equipe/sala_da_equipe_tela.h"
#include "ui/mensagens/compositor_mensagens.h"
#include "ui/mensagens/painel_emoji_mensagens.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

class CompositorCompactoDaSala final : public CompositorDaSala {
public:
    explicit CompositorCompactoDaSala(QWidget* pai) : CompositorDaSala(pai) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        _compacto = new CompositorMensagensCompacto(this);
        l->addWidget(_compacto);
    }
    void definir(Entradas e) override {
        QList<AcaoAnexoMensagens> acoes;
        for (Acao& a : e.anexos)
            acoes << AcaoAnexoMensagens{a.chave, a.rotulo, a.icone, std::move(a.aoTocar), a.novoGrupo};
        auto* menu = new MenuAnexosMensagens(std::move(acoes), e.idioma, e.anexosHabilitados);
        menu->setObjectName(u"equipe-anexar"_s);
        CompositorMensagensCompacto::Entradas c;
        c.inicio = menu;
        c.aoEnviar = std::move(e.aoEnviar);
        c.aoGravar = std::move(e.aoGravar);
        c.aoMudar = std::move(e.aoMudar);
        c.idioma = e.idioma;
        c.habilitado = e.habilitado;
        c.temAnexos = e.temAnexos;
        c.gravacao = e.gravacao;
        c.aoEmoji = std::move(e.aoEmoji);
        c.chaveDoCampo = u"equipe-compositor"_s;
        c.chaveDoEnviar = u"equipe-enviar"_s;
        c.chaveDoMicrofone = u"equipe-microfone"_s;
        c.chaveDoEmoji = u"equipe-emoji"_s;
        _compacto->definir(std::move(c));
    }
    QPlainTextEdit* campo() const override { return _compacto->campo(); }

private:
    CompositorMensagensCompacto* _compacto = nullptr;
};

// At load: every room screen, the running program's and a test's, has its composer.
const bool registrado = [] {
    CompositorDaSala::definirFabrica(
        [](QWidget* pai) -> CompositorDaSala* { return new CompositorCompactoDaSala(pai); },
        [](QString idioma, std::function<void(QString)> aoEscolher) -> QWidget* {
            PainelEmojiMensagens::Entradas e;
            e.idioma = std::move(idioma);
            e.aoEscolher = std::move(aoEscolher);
            return new PainelEmojiMensagens(std::move(e));
        });
    return true;
}();

} // namespace
