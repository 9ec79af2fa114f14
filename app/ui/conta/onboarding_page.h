#pragma once

// The first-run page, home while no provider is configured: start at once as a guest on
// the house provider, sign in or create an account, or set up another provider with
// one's own key (offered again under the failure when the guest start fails). Once the person is in, the chat
// screen replaces it. Also the provider picker's entry point, shared by every page that lets a person add a
// provider.

#include "core/app_state/servicos.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
struct Preset;

namespace onboarding {

// Opens the provider picker over `chamador`'s window; the chosen preset, or none when
// it was dismissed (or its window went away).
QCoro::Task<const Preset*> showProviderPicker(QWidget* chamador);

// A button of `pagina` that opens the picker and hands the chosen preset to
// `aoEscolher`, unless the page is gone by then.
QPushButton* botaoDoSeletor(QWidget* pagina, const QString& texto, const char* papel,
                            std::function<void(const Preset&)> aoEscolher);

// Opens the provider editor for a preset on the root navigator, detached; the editor
// saves the profile and makes it the active provider.
void abrirEditor(const Preset* preset);

// Builds the chat screen that takes the page's place once the person is in. The chat sits
// above this page and fills it in; without it the page stays where it is.
std::function<QWidget*()>& paginaDoChat();

} // namespace onboarding

class OnboardingPage : public QWidget {
    Q_OBJECT
public:
    // How long the guest start may take before the page gives up waiting.
    static constexpr qint64 kPrazoDoConvidadoMs = 40'000;

    // The guest start and the sign-in go through `sessao`; "não mostrar de novo" is kept in the
    // store `loja` answers once the start ends.
    explicit OnboardingPage(SessaoDaConta& sessao = servicos::sessaoDaConta(), QWidget* pai = nullptr,
                            std::function<Store&()> loja = &servicos::store);

    // A guest start is running (it outlives the page that began it, and a page joins it).
    static bool partidaEmCurso();

    // The preset last chosen in the picker, kept for the provider page that follows.
    const Preset* presetEscolhido() const { return _presetEscolhido; }

    bool preparando = false;
    bool naoMostrarDeNovo = false;
    std::optional<QString> erro;
    // The version line's text; empty when none is shown.
    const QString versao;

Q_SIGNALS:
    void provedorEscolhido(const QString& presetId);
    // The page gave its place to the chat screen.
    void foiParaOChat();

private:
    void _atualizar();
    void _irParaOChat();
    // A preset chosen in the picker: its provider page opens.
    void _aoEscolherPreset(const Preset& p);

    SessaoDaConta& _sessao;
    std::function<Store&()> _loja;
    const Preset* _presetEscolhido = nullptr;
    bool _noChat = false;
    QLabel* _erro = nullptr;
    QPushButton* _comecarBotao = nullptr;
    QProgressBar* _girando = nullptr;
    QPushButton* _criar = nullptr;
    QPushButton* _entrar = nullptr;
    QCheckBox* _naoMostrar = nullptr;
    QPushButton* _chave = nullptr;
    // Under a failed start: the own-key road.
    QPushButton* _usarChave = nullptr;

    QCoro::Task<> _comecar();
    QCoro::Task<> _abrirConta(bool criando);
    QCoro::Task<> _comChave(const Preset* preset);
};
