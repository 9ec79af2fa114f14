#pragma once

// One message of a team room as the server keeps it: a room notice as a centred line, every
// other message as the conversation bubble with its forwarded and pinned marks, the quoted
// message, the text or the AI's answer, photos and other attachments, refusal and failure
// lines, the time and tick, the reaction chips, the reactions bar on hover and, under the
// newest own message of a room with more people, who has read it. Each attachment is shown by
// `AnexoDaSala`, which downloads it only through the team credential and opens it only in the
// media viewer or the desktop file menu. The page supplies every action.

#include "core/app_state/servicos.h"
#include "core/conversas/conversa_entre_pessoas.h"
#include "equipe/equipe_estado.h"
#include "equipe/sala_page.h"

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPushButton;

class AnexoDaSala : public QWidget {
    Q_OBJECT
public:
    // `loja` gives the local account a download is checked against, at each check.
    AnexoDaSala(Json anexo, QString salaId, std::optional<EquipeApi::Credencial> credencial,
                StoreDoProcesso& loja = servicos::lojaDoProcesso(), QWidget* pai = nullptr);
    ~AnexoDaSala() override;

    // "<name> · <size / 1024, cut> KB".
    static QString rotuloDoChip(const Json& anexo);
    bool imagem() const { return _imagem; }
    QPushButton* chip() const { return _chip; }
    // The attachment in the media viewer (only with a credential).
    void abrir();
    // The desktop file menu at a screen position (only with a credential).
    void abrirMenu(QPoint naTela);
    // Downloads the attachment; none when the view went away meanwhile.
    QCoro::Task<std::optional<QString>> materializar();

    // The desktop file menu (open, save as, copy, show in folder), handed in at start: the
    // navigation screens that hold it sit above this family. Its source gives the file's path,
    // "" when there is none.
    using MenuDoArquivo = std::function<void(QWidget* contexto, QPoint naTela, QString nome,
                                             std::function<QCoro::Task<QString>()> caminho)>;
    static void definirMenuDoArquivo(MenuDoArquivo menu);
    static bool temMenuDoArquivo();

private:
    QCoro::Task<> _carregarImagem();

    Json _anexo;
    QString _salaId;
    std::optional<EquipeApi::Credencial> _credencial;
    StoreDoProcesso& _loja;
    bool _imagem = false;
    QPushButton* _chip = nullptr;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};

struct EntradasDaSala {
    MensagemDaSala mensagem;
    bool minha = false;
    // Not a direct room between two people: the others' names and photos are shown.
    bool grupo = false;
    bool inicioDeBloco = true;
    std::optional<EstadoDoTique> tique;
    std::function<void()> reenviar;
    QString meuId;
    QString salaId;
    std::optional<EquipeApi::Credencial> credencial;
    std::optional<MensagemDaSala> respondida;
    // People ("nome", "foto", "id") who have seen it; only for the newest own message.
    QList<Json> leitores;
    std::function<void()> abrirAcoes;
    std::function<void(QPoint)> menuEm;
    std::function<void(QString)> reagir;
    std::function<void(QWidget*)> painelDeEmoji;
};

namespace balao_da_sala {
// The AI's message: `tipo` "ia" or author "ia".
bool daIa(const MensagemDaSala& m);
// "Lida por Ana, Bruno": each reader's name up to its first space.
QString dicaDosLeitores(const QList<Json>& leitores);
} // namespace balao_da_sala

class BalaoDaSala : public QWidget {
    Q_OBJECT
public:
    explicit BalaoDaSala(EntradasDaSala e, QWidget* pai = nullptr);
    const EntradasDaSala& entradas() const { return _e; }

private:
    QWidget* _corpo();
    QWidget* _reacoes();

    EntradasDaSala _e;
};
