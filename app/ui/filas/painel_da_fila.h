#pragma once

// The queue panel under a conversation's messages: a header with the count, the capacity
// and the estimate; the queue's controls; the prompts the executor device is running; the
// waiting prompts in order, each a label that can be dragged by its handle, run next,
// edited, moved, cancelled or sent to a new chat; and the last failures of a shared queue.
// Under 600 px of width only the header shows, and a tap opens the whole panel as a sheet.
// The panel and the labels keep no queue state: they read the sending service and call its
// queue operations, and rebuild on every change of it and every 15 s (estimates move with time).

#include "core/app_state/servicos.h"
#include "core/fila_prompts/previsao_da_fila.h"
#include "core/registros/models.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class FilaDeEnvio;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
namespace relogio {
class Temporizador;
}

class PainelDaFilaDaConversa : public QWidget {
    Q_OBJECT
public:
    // Where the panel is shown: under the chat page's messages, inside a side-by-side chat
    // panel (compact), or as the sheet a narrow panel opens.
    enum class Forma { pagina, compacta, folha };

    static constexpr int kLarguraEstreita = 600;
    static constexpr int kLarguraMaxima = 920;
    static constexpr int kAlturaPorPrompt = 50;
    static constexpr int kAlturaMaximaInline = 160;
    static constexpr int kAlturaMaximaNaFolha = 380;
    // From this width on the queue's controls sit on the header's row.
    static constexpr int kLarguraDosControlesNoCabecalho = 760;
    static constexpr qint64 kIntervaloMs = 15'000;

    // A theme change told by `avisos` draws the panel again; a prompt moved to a new chat
    // opens in the mosaic of `area`.
    PainelDaFilaDaConversa(std::optional<QString> conversaId, bool compacto,
                           FilaDeEnvio& envio = servicos::envio(), QWidget* pai = nullptr,
                           tema::Avisos& avisos = servicos_ui::avisos(),
                           AreaTrabalho& area = servicos_ui::areaTrabalho());
    PainelDaFilaDaConversa(std::optional<QString> conversaId, Forma forma,
                           FilaDeEnvio& envio = servicos::envio(), QWidget* pai = nullptr,
                           tema::Avisos& avisos = servicos_ui::avisos(),
                           AreaTrabalho& area = servicos_ui::areaTrabalho());
    ~PainelDaFilaDaConversa() override;

    void definirConversa(std::optional<QString> conversaId);
    // Shows the queue as the sending service has it now.
    void reconstruir();
    // Less than 600 px: the header alone.
    bool estreito() const { return _estreito; }
    // The sheet with the whole panel.
    QCoro::Task<> abrirFolha();
    // A drop: the entry dragged from index `de` ends at index `para` (both from 0).
    void soltar(int de, int para);
    // Runs a queue operation; a failure (or a refused reorder) while the panel is shown
    // becomes the notice that the queue changed or is offline.
    void acao(std::function<QCoro::Task<bool>()> operacao);

    static QString textoDaFalha();

protected:
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    QWidget* _cabecalho(bool clicavel, bool comControles);
    QWidget* _lista(bool comControles);
    QHBoxLayout* _controles();
    int _tetoDaListaInline() const;
    bool _algoAMostrar() const;
    // What the panel's rows are built from now: the same text means the same rows.
    QString _assinaturaDoQueMostra() const;
    // A change of the sending service: a rebuild only when what the panel shows changed.
    void _aoMudarOEnvio();

    FilaDeEnvio& _envio;
    tema::Avisos& _avisos;
    AreaTrabalho& _area;
    std::optional<QString> _conversaId;
    Forma _forma;
    bool _estreito = false;
    // Showing new content can resize the panel at once: that rebuild waits for this one.
    bool _reconstruindo = false;
    QString _assinatura;
    QWidget* _conteudo = nullptr;
    QVBoxLayout* _raiz = nullptr;
    QWidget* _listaDeEtiquetas = nullptr;
    int _arrastando = -1;
    // The inline list's height bound the last rebuild used, and the window it was read from.
    int _tetoAplicado = 0;
    QPointer<QWidget> _janelaObservada;
    relogio::Temporizador* _relogio = nullptr;
};

// One waiting prompt.
class EtiquetaDaFila : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAlturaMinima = 42;
    static constexpr int kLarguraDaPosicao = 390;

    // A prompt moved to a new chat opens in the mosaic of `area`.
    EtiquetaDaFila(Message mensagem, bool compacta, FilaDeEnvio& envio = servicos::envio(),
                   QWidget* pai = nullptr, AreaTrabalho& area = servicos_ui::areaTrabalho());

    const Message& mensagem() const { return _mensagem; }
    // The drag handle (only an icon outside a reorderable list).
    QWidget* alca() const { return _alca; }
    // "Próxima na fila" at position 1 or less, else "Na fila · N".
    static QString rotuloDaPosicaoParaTeste(int posicao);

    QCoro::Task<> abrirMenuParaTeste();
    QCoro::Task<> escolherParaTeste(QString valor);

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    // Runs an action; its failure, while the label is shown, becomes the notice.
    void _seguro(std::function<QCoro::Task<>()> acao);
    void _aviso(const QString& texto);
    QString _conversaId() const { return _mensagem.conversationId; }

    FilaDeEnvio& _envio;
    AreaTrabalho& _area;
    Message _mensagem;
    bool _compacta;
    QWidget* _alca = nullptr;
    QLabel* _posicao = nullptr;
    QToolButton* _opcoes = nullptr;

    QCoro::Task<> _orientar();
    QCoro::Task<> _cancelar();
    QCoro::Task<> _editar();
};

namespace painel_da_fila {

// How long the conversation's prompt queue (or the queue up to one item) will take and when it
// should end: "Estimativa: ≈ 2 min · termina ~21:05", or "Estimativa indisponível".
QString rotuloPrevisaoDaFila(const std::optional<PrevisaoDaFila>& previsao, const QDateTime& agoraLocal);
QString rotuloPrevisaoDaFila(const QString& conversaId, const std::optional<QString>& itemId = std::nullopt);

} // namespace painel_da_fila
