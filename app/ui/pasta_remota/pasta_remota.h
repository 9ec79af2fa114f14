#pragma once

// Picking a folder on an SSH server over a connection that already exists: a panel that
// browses the server's folders through SFTP (folders only: files and symbolic links are not
// listed) and answers the folder chosen. It only reads: nothing on the server is created,
// changed or removed. Folder names and the server's errors are shown as plain text.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class ClienteSsh;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QStackedWidget;

namespace pasta_remota {

// The folder above `pasta`: "/" for "/" or an empty path and for a first-level folder; a
// trailing "/" is dropped first.
QString acima(const QString& pasta);
// What a failed listing shows: "Sem permissão para ver esta pasta." for a refusal, else the
// failure's own words.
QString textoDaFalha(const QString& falha);
// `pasta` joined with a name of one of its entries.
QString juntar(const QString& pasta, const QString& nome);

// The browser inside the panel: the folder shown (`aqui`, always the last one read), its
// sub-folders sorted ignoring case, and the last listing's problem.
class NavegadorRemoto : public QWidget {
    Q_OBJECT
public:
    NavegadorRemoto(std::shared_ptr<ClienteSsh> cliente, QString inicial, QString titulo,
                    QWidget* pai = nullptr);

    const QString& aqui() const { return _aqui; }
    const QStringList& pastas() const { return _pastas; }
    bool carregando() const { return _carregando; }
    const QString& erro() const { return _erro; }
    // Reads a folder; on success it becomes the one shown, on failure the one shown stays.
    QCoro::Task<> ler(QString pasta);

    QListWidget* lista() const { return _lista; }
    QPushButton* botaoUsar() const { return _usar; }
    QPushButton* botaoCancelar() const { return _cancelar; }
    QPushButton* botaoVoltar() const { return _voltar; }
    QToolButton* botaoAtualizar() const { return _atualizar; }

Q_SIGNALS:
    // "Usar esta pasta" (the folder) or "Cancelar" (none).
    void escolheu(std::optional<QString> pasta);

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void _redesenhar();

    std::shared_ptr<ClienteSsh> _cliente;
    QString _aqui;
    QStringList _pastas;
    bool _carregando = true;
    bool _lido = false;
    QString _erro;
    QLabel* _caminho = nullptr;
    QToolButton* _atualizar = nullptr;
    QStackedWidget* _corpo = nullptr;
    QLabel* _textoDoErro = nullptr;
    QPushButton* _voltar = nullptr;
    QListWidget* _lista = nullptr;
    QLabel* _rodape = nullptr;
    QPushButton* _cancelar = nullptr;
    QPushButton* _usar = nullptr;
};

// Opens an SFTP channel on the client and the browser over it in a panel (at most 520 x 560)
// over `contexto`'s window, starting at `inicial` ("/" when empty), titled `titulo`
// ("Escolher pasta" when empty). The folder chosen, or none when the person cancelled, the
// panel was dismissed or the files could not be opened (a top notice tells why while
// `contexto` is on screen). The channel is closed when the panel closes.
QCoro::Task<std::optional<QString>> escolherPastaRemota(QWidget* contexto, std::shared_ptr<ClienteSsh> cliente,
                                                        QString inicial, QString titulo);

} // namespace pasta_remota
