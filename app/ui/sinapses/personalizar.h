#pragma once

// The dialog that personalises a companion: its name, its look (a colour, a drawn character
// or a mascot of the catalogue) and where it appears (its presence and alert balloons).
// Nothing is stored before "Salvar"; the name and look go to the account, the presence stays
// on this computer, and a new presence makes the companion the shown mascot.

#include "core/app_state/servicos.h"
#include "core/registros/models.h"
#include "plataforma/movimento_reduzido.h"
#include "sinapses/contas_conectadas.h"
#include "sinapses/diario.h"
#include "sinapses/presenca.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/zerudad.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class MascoteDaSinapse;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class Interruptor;

struct ServicosDaPersonalizacao {
    SinapsesEstado& estado = servicos::sinapses();
    PresencaDasSinapses& presenca = servicos::presencaDasSinapses();
    // What the companion's panel reads and opens besides the state.
    AlertasDaSinapse& alertas = servicos::alertasDaSinapse();
    DiarioDeBordo& diario = estado.diarioDeBordo();
    Tarefas& tarefas = servicos::tarefas();
    Store* loja = &servicos::store();
    std::function<QCoro::Task<QList<Message>>(QString)> lerMensagens = servicos::lerMensagens;
    std::function<void(QString)> abrirSinapse = servicos::abrirSinapse;
    // Whether the desktop asks for less motion: the floating mascot's eyes then stay still.
    std::function<bool()> movimentoReduzido = [] { return servicos::movimentoReduzido().ativo(); };
    // The system's folder chooser; none asks the desktop's.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*)> escolherPasta;
    // The Google services the account granted; none reads them from the account server.
    std::function<QCoro::Task<ContasConectadas>()> contasConectadas;
    // Opens the connections screen and completes when it closes; none opens the skills page's
    // connections in a dialog.
    std::function<QCoro::Task<>(QWidget*)> abrirConexoes;
    // Sends a text into a conversation as the person's message; none: not offered.
    std::function<QCoro::Task<bool>(QString conversaId, QString texto)> enviarEm;
};

class PersonalizarSinapse : public QDialog {
    Q_OBJECT
public:
    PersonalizarSinapse(Zerudad sinapse, ServicosDaPersonalizacao servicos = {}, QWidget* pai = nullptr);

    static constexpr int kMaisLetras = 24;
    // User-perceived characters (grapheme clusters): an emoji or an accented letter is one.
    static int letras(const QString& texto);
    // The colours offered, in order, as "#RRGGBB".
    static QStringList paleta();
    // The drawn characters offered, in order.
    static QStringList personagens();

    const AparenciaDaSinapse& aparenciaEscolhida() const { return _aparencia; }
    const ConfiguracaoDePresenca& rascunho() const { return _rascunho; }
    bool pronta() const { return _pronta; }
    bool salvando() const { return _salvando; }
    QString erro() const;

    // The save; the dialog closes itself when it succeeds. The account's first companion then
    // asks whether it may keep running in the background and start with the system (where
    // the desktop shell offers that), and only a yes switches both on.
    QCoro::Task<> salvar();
    // That question over `contexto`'s window; true for yes. Tests answer it.
    std::function<QCoro::Task<bool>(QWidget* contexto)> perguntarSegundoPlano;

private:
    void _montar();
    QWidget* _abaDeCores();
    QWidget* _abaDePersonagens();
    QWidget* _abaDeMascotes();
    QWidget* _abaDePresenca();
    void _mostrarMascotes();
    void _escolher(AparenciaDaSinapse aparencia);
    void _atualizar();
    void _nomeEditado(const QString& texto);

    Zerudad _sinapse;
    ServicosDaPersonalizacao _servicos;
    // The desktop asks for less motion: the figures change without fading.
    bool _reduzido() const { return _servicos.movimentoReduzido && _servicos.movimentoReduzido(); }
    AparenciaDaSinapse _aparencia;
    ConfiguracaoDePresenca _rascunho;
    bool _pronta = false;
    bool _salvando = false;
    QString _nomeAnterior;

    QLineEdit* _nome = nullptr;
    QLabel* _contador = nullptr;
    QLabel* _erro = nullptr;
    QLabel* _nomeNaPrevia = nullptr;
    QWidget* _caixaDaPrevia = nullptr;
    MascoteDaSinapse* _previa = nullptr;
    QTabWidget* _abas = nullptr;
    QWidget* _mascotes = nullptr;
    QComboBox* _modo = nullptr;
    QWidget* _notasDoSistema = nullptr;
    Interruptor* _baloes = nullptr;
    QComboBox* _intervalo = nullptr;
    QPushButton* _cancelar = nullptr;
    QPushButton* _salvar = nullptr;
    QList<QPair<QString, QWidget*>> _escolhas;
};

namespace personalizar {
// Opens the dialog for the companion over `contexto`'s window and completes when it closes.
QCoro::Task<> personalizarSinapse(QWidget* contexto, Zerudad sinapse, ServicosDaPersonalizacao servicos = {});
} // namespace personalizar
