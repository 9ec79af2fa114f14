#pragma once

// Asks for the private key of an SSH connection before the account's cloud keeps it
// connected: it shows the connection, offers the key found for it (on this computer or in
// the account's vault) or asks for one pasted or read from a file, with its passphrase, and
// answers the key (trimmed) and the passphrase. It sends nothing itself.

#include "core/projetos/credencial_ssh_nuvem.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace terminal_view {

struct DadosHostNaNuvem {
    QString chavePem; // trimmed
    QString senha;    // as typed, may be empty
};

class DialogoHostNaNuvem : public QWidget {
    Q_OBJECT
public:
    // A key file longer than this is refused.
    static constexpr qint64 tetoDoArquivo = 65'535;

    // `conexao` is shown as written (user@host:port).
    DialogoHostNaNuvem(QString conexao, CredencialSshNuvem credencial, QWidget* pai = nullptr);

    bool chaveValida() const;
    bool selecionandoOutra() const { return _selecionandoOutra; }
    QString erro() const { return _erro; }
    QString arquivoEscolhido() const { return _arquivoEscolhido; }
    // The answer "Ativar na nuvem" gives now.
    DadosHostNaNuvem dados() const;
    // Whether the passphrase field is on screen.
    bool pedeSenha() const;

    // "Escolher outra chave": the key-needed state for good, both editors empty.
    void usarOutraChave();
    // "Escolher arquivo": the picker (replaceable by tests), then carregarArquivo.
    void escolherArquivo();
    // Takes a key file: false, with the error shown and the key text kept, when it is too
    // long, unreadable or holds no PEM key.
    bool carregarArquivo(const QString& caminho);

    // The system's file picker; answers an empty path when nothing was chosen.
    std::function<QString(QWidget*)> seletorDeArquivo;

    QPlainTextEdit* campoChave = nullptr;
    QLineEdit* campoSenha = nullptr;
    QPushButton* botaoAtivar = nullptr;
    QPushButton* botaoCancelar = nullptr;
    QPushButton* botaoOutraChave = nullptr;
    QPushButton* botaoArquivo = nullptr;
    QToolButton* botaoFechar = nullptr;

Q_SIGNALS:
    // "Ativar na nuvem" (true, with dados()), or "Cancelar" and the close button (false).
    void respondeu(bool ativar);

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _atualizar();
    void _definirErro(const QString& texto);
    void _cortarConexao();

    QString _conexao;
    CredencialSshNuvem _credencial;
    bool _selecionandoOutra = false;
    QString _arquivoEscolhido;
    QString _erro;
    QWidget* _caixaPronta = nullptr;
    QWidget* _caixaNecessaria = nullptr;
    QWidget* _linhaDaSenha = nullptr;
    QLabel* _ajudaDaSenha = nullptr;
    QLabel* _rotuloDoErro = nullptr;
    QLabel* _rotuloDoArquivo = nullptr;
    QLabel* _titulo = nullptr;
    QLabel* _rotuloDaConexao = nullptr;
    QBoxLayout* _linhaDoArquivo = nullptr;
    QBoxLayout* _coluna = nullptr;
};

// Opens the dialog over the window of `contexto` (at most 640 wide); none when cancelled,
// closed or dismissed.
QCoro::Task<std::optional<DadosHostNaNuvem>> perguntarHostNaNuvem(QWidget* contexto, QString conexao,
                                                                  CredencialSshNuvem credencial);

} // namespace terminal_view
