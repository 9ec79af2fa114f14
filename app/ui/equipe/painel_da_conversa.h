#pragma once

// A team room or shared AI chat as a profile: its picture, name and status line, its
// description, four quick actions, the media sent in it, its people and the heavier actions at
// the foot. Every button runs one of the room actions (acoes_da_conversa); the panel itself only
// sends the room's photo and description. It reads the room record it is given and nothing
// else, so building it never waits; only the first 6 images, 4 files, 4 links and 8 people are
// drawn.

#include "core/base/json.h"
#include "equipe/sala_page.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/equipe/acoes_da_conversa.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class PainelLateralDeDados;

namespace painel_da_conversa {

inline constexpr qint64 kMaiorFoto = 4'194'304;
inline constexpr QRgb kVerdeOnline = 0xFF16A34A;

// The status line of a room record (see the panel).
QString subtitulo(const Json& sala);
// "<size / 1024, cut> KB"; a missing size reads 0.
QString tamanhoEmKb(const Json& arquivo);
// "image/png" for ".png", "image/webp" for ".webp", else "image/jpeg" (by the last dot).
QString tipoDaFoto(const QString& nome);
// Opens a link with the desktop's handler, only for an http or https address with a host;
// false (and nothing opened) otherwise. Tests put their own opener.
bool abrirLink(const QString& texto);
std::function<void(const QUrl&)>& abridorDeLinks();

} // namespace painel_da_conversa

class PainelDaConversa : public QWidget {
    Q_OBJECT
public:
    struct Entradas {
        Json sala = Json::object();
        MidiasDaConversa midias;
        // A header with a close button when given.
        std::function<void()> aoFechar;
        // After any change made from the panel (the caller reloads the room).
        std::function<void()> aoMudar;
        // When the person left or deleted the room.
        std::function<void()> aoSair;
        // Optional: the room record again after a change; the panel is drawn anew from it.
        std::function<QCoro::Task<std::optional<Json>>()> recarregar;
    };
    PainelDaConversa(Entradas e, acoes_da_conversa::ServicosDasAcoes servicos, QWidget* pai = nullptr);
    ~PainelDaConversa() override;

    // Draws the panel again from another room record.
    void definirSala(Json sala);
    const Json& sala() const { return _e.sala; }

    // The actions the buttons run (also driven by the tests).
    QCoro::Task<> acao(QString nome);
    QCoro::Task<> mudarFoto();
    QCoro::Task<> editarDescricao();

private:
    void _construir();
    QWidget* _miniatura(const Json& imagem);
    QCoro::Task<> _mudou();
    QString _eu() const;

    Entradas _e;
    acoes_da_conversa::ServicosDasAcoes _servicos;
    PainelLateralDeDados* _layout = nullptr;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};

namespace perfil_da_conversa {

// The panel in a sheet (at most 680 × 720, dismissed by a tap outside) that draws itself anew
// from `recarregar` after each change; "saiu" when the person left or deleted the room, none
// when the sheet was simply closed.
QCoro::Task<std::optional<QString>>
mostrarPerfilDaConversa(QWidget* contexto, MidiasDaConversa midias,
                        std::function<QCoro::Task<std::optional<Json>>()> recarregar, Json sala,
                        acoes_da_conversa::ServicosDasAcoes servicos);

} // namespace perfil_da_conversa
