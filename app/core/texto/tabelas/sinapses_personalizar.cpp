// Translation rows of the companions' screens: the personalisation dialog, the panel and its
// time and schedule texts.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Supplies the companions' screens with wording in Portuguese, English, Spanish and Japanese, as
// constant rows given to one Registro object. Besides complete sentences there are templates with
// named gaps, weekday names that can fill one of those gaps, and unfinished sentences meant to be
// continued. These depend on each other: a schedule text needs two rows, the template and the day,
// taken from the same column. Some sentences also quote the labels of other rows as a path through
// the menus, so a label and the sentences that mention it have to change together.
constexpr Entrada tabela[] = {
    // A failed change of a companion.
    {u"Esta Zerudad mudou em outro aparelho. Atualize e tente de novo.",
     u"This Zerudad changed on another device. Refresh and try again.",
     u"Esta Zerudad cambió en otro dispositivo. Actualiza e inténtalo de nuevo.",
     u"この Zerudad は別のデバイスで変更されました。更新してもう一度お試しください。"},
    {u"Não foi possível salvar. Tente novamente.", u"Couldn't save. Try again.",
     u"No se pudo guardar. Inténtalo de nuevo.", u"保存できませんでした。もう一度お試しください。"},

    // Time and schedule texts.
    {u"há {n} dias", u"{n} days ago", u"hace {n} días", u"{n} 日前"},
    {u"Ativa há {n} min", u"Active for {n} min", u"Activa desde hace {n} min", u"{n} 分前から稼働中"},
    {u"Ativa há {n} h", u"Active for {n} h", u"Activa desde hace {n} h", u"{n} 時間前から稼働中"},
    {u"Ativa há 1 dia", u"Active for 1 day", u"Activa desde hace 1 día", u"1 日前から稼働中"},
    {u"Ativa há {n} dias", u"Active for {n} days", u"Activa desde hace {n} días", u"{n} 日前から稼働中"},
    {u"Toda hora", u"Every hour", u"Cada hora", u"毎時"},
    {u"A cada {n} min", u"Every {n} min", u"Cada {n} min", u"{n} 分ごと"},
    {u"A cada {n} h", u"Every {n} h", u"Cada {n} h", u"{n} 時間ごと"},
    {u"Toda {dia} às {hora}", u"Every {dia} at {hora}", u"Cada {dia} a las {hora}", u"毎週{dia} {hora}"},
    {u"Uma vez às {hora}", u"Once at {hora}", u"Una vez a las {hora}", u"{hora} に 1 回"},
    {u"Todo dia às {hora}", u"Every day at {hora}", u"Todos los días a las {hora}", u"毎日 {hora}"},
    {u"domingo", u"Sunday", u"domingo", u"日曜日"},
    {u"segunda", u"Monday", u"lunes", u"月曜日"},
    {u"terça", u"Tuesday", u"martes", u"火曜日"},
    {u"quarta", u"Wednesday", u"miércoles", u"水曜日"},
    {u"quinta", u"Thursday", u"jueves", u"木曜日"},
    {u"sexta", u"Friday", u"viernes", u"金曜日"},
    {u"sábado", u"Saturday", u"sábado", u"土曜日"},

    // The personalisation dialog.
    {u"Personalize sua Zerudad", u"Personalise your Zerudad", u"Personaliza tu Zerudad",
     u"Zerudad をカスタマイズ"},
    {u"Como ela vai se chamar?", u"What will it be called?", u"¿Cómo se va a llamar?",
     u"名前は何にしますか?"},
    {u"Nome, mascote e cores ficam na sua conta e aparecem em todos os seus aparelhos.",
     u"Name, mascot and colours stay in your account and show on all your devices.",
     u"El nombre, la mascota y los colores quedan en tu cuenta y aparecen en todos tus dispositivos.",
     u"名前、マスコット、色はアカウントに保存され、すべてのデバイスに表示されます。"},
    {u"Cores", u"Colours", u"Colores", u"カラー"},
    {u"Personagens", u"Characters", u"Personajes", u"キャラクター"},
    {u"Mascotes", u"Mascots", u"Mascotas", u"マスコット"},
    {u"Presença", u"Presence", u"Presencia", u"表示場所"},
    {u"Escolher cor", u"Choose colour", u"Elegir color", u"色を選ぶ"},
    {u"Sua Zerudad", u"Your Zerudad", u"Tu Zerudad", u"あなたの Zerudad"},
    {u"Escolha um nome de 1 a 24 letras.", u"Choose a name of 1 to 24 letters.",
     u"Elige un nombre de 1 a 24 letras.", u"1〜24 文字の名前を選んでください。"},
    {u"Onde ela aparece", u"Where it appears", u"Dónde aparece", u"表示する場所"},
    {u"Só na conversa dela", u"Only in its conversation", u"Solo en su conversación", u"自分の会話内のみ"},
    {u"Em todo o Lumora", u"All over Lumora", u"En todo Lumora", u"Lumora 全体"},
    {u"Em todo o sistema", u"All over the system", u"En todo el sistema", u"システム全体"},
    {u"O mascote fica no lugar dele. Só o olhar acompanha você.",
     u"The mascot stays in its place. Only its eyes follow you.",
     u"La mascota se queda en su lugar. Solo su mirada te sigue.",
     u"マスコットはその場にとどまり、視線だけがあなたを追います。"},
    {u"A Zerudad usa uma janela transparente sobre as outras janelas.",
     u"The Zerudad uses a transparent window above the other windows.",
     u"La Zerudad usa una ventana transparente sobre las demás ventanas.",
     u"Zerudad はほかのウィンドウの上に透明なウィンドウを使います。"},
    {u"A presença no sistema não libera análise nem envio de dados. A análise local mantém o escopo e a "
     u"prévia que você autoriza.",
     u"Presence on the system allows no analysis or sending of data. The local analysis keeps the scope and "
     u"preview you authorise.",
     u"La presencia en el sistema no permite análisis ni envío de datos. El análisis local mantiene el "
     u"alcance y la vista previa que autorizas.",
     u"システム上の表示では、分析やデータ送信は許可されません。ローカル分析はあなたが許可した範囲とプレビュー"
     u"を守ります。"},
    {u"Balões de alerta", u"Alert balloons", u"Globos de alerta", u"アラートの吹き出し"},
    {u"Intervalo mínimo entre alertas", u"Minimum interval between alerts", u"Intervalo mínimo entre alertas",
     u"アラートの最小間隔"},
    {u"{n} minutos", u"{n} minutes", u"{n} minutos", u"{n} 分"},

    // The welcome card.
    {u"Me diga o que acompanhar, peça um resumo ou crie uma rotina. Eu continuo daqui e aviso quando "
     u"precisar de "
     u"você.",
     u"Tell me what to follow, ask for a summary or create a routine. I'll take it from here and let you "
     u"know "
     u"when I need you.",
     u"Dime qué seguir, pide un resumen o crea una rutina. Sigo desde aquí y te aviso cuando te necesite.",
     u"何を見守るか教えてください。要約を頼んだり、ルーティンを作ったりもできます。ここから引き継ぎ、必要なと"
     u"きはお知らせします。"},
    {u"Acompanhar um projeto", u"Follow a project", u"Seguir un proyecto", u"プロジェクトを見守る"},
    {u"Criar uma rotina", u"Create a routine", u"Crear una rutina", u"ルーティンを作る"},
    {u"Organizar meu dia", u"Organise my day", u"Organizar mi día", u"1 日を整理する"},
    {u"Cuidar de uma pasta", u"Look after a folder", u"Cuidar de una carpeta", u"フォルダーを管理する"},
    {u"Acompanhe este projeto e me avise quando algo precisar de mim: ",
     u"Follow this project and let me know when something needs me: ",
     u"Sigue este proyecto y avísame cuando algo me necesite: ",
     u"このプロジェクトを見守り、対応が必要なときに知らせてください: "},
    {u"Crie uma rotina para todo dia às 8h que ", u"Create a routine for every day at 8 a.m. that ",
     u"Crea una rutina para todos los días a las 8 h que ", u"毎日 8 時に次のことをするルーティンを作って: "},
    {u"Me ajude a organizar o meu dia. Hoje eu preciso ", u"Help me organise my day. Today I need to ",
     u"Ayúdame a organizar mi día. Hoy necesito ", u"今日 1 日の整理を手伝って。今日やるべきことは "},
    {u"Na pasta que eu liberar para você, ", u"In the folder I release to you, ",
     u"En la carpeta que te libere, ", u"あなたに許可するフォルダーで、"},

    // The settings page's section.
    {u"Sinapses", u"Sinapses", u"Sinapses", u"Sinapses"},
    {u"Mostrar na lista", u"Show in the list", u"Mostrar en la lista", u"リストに表示"},
    {u"Em todos os seus aparelhos", u"On all your devices", u"En todos tus dispositivos",
     u"すべてのデバイスで"},
    {u"Presença das Sinapses", u"Sinapses' presence", u"Presencia de las Sinapses", u"Sinapses の表示場所"},
    {u"Escolha onde cada Zerudad aparece em Personalizar › Presença.",
     u"Choose where each Zerudad appears in Personalise › Presence.",
     u"Elige dónde aparece cada Zerudad en Personalizar › Presencia.",
     u"各 Zerudad の表示場所は「カスタマイズ › 表示場所」で選べます。"},
    {u"Desligar o mascote vale em todos os seus aparelhos.",
     u"Turning the mascot off applies to all your devices.",
     u"Apagar la mascota se aplica a todos tus dispositivos.",
     u"マスコットをオフにすると、すべてのデバイスに適用されます。"},
    {u"Iniciar com o sistema", u"Start with the system", u"Iniciar con el sistema", u"システムと同時に起動"},
    {u"Só neste computador", u"On this computer only", u"Solo en este ordenador", u"このコンピューターのみ"},
    {u"Continuar rodando em segundo plano ao fechar a janela",
     u"Keep running in the background when the window closes",
     u"Seguir ejecutándose en segundo plano al cerrar la ventana",
     u"ウィンドウを閉じてもバックグラウンドで実行を続ける"},
    {u"Não foi possível mudar agora. Tente novamente.", u"Couldn't change it now. Try again.",
     u"No se pudo cambiar ahora. Inténtalo de nuevo.", u"今は変更できませんでした。もう一度お試しください。"},
    {u"Olhos acompanham o cursor", u"Eyes follow the cursor", u"Los ojos siguen el cursor",
     u"目がカーソルを追う"},
    {u"Qual mascote aparece", u"Which mascot appears", u"Qué mascota aparece", u"表示するマスコット"},

    // The first companion's question about the background mode.
    {u"Manter sua Zerudad por perto?", u"Keep your Zerudad close?", u"¿Mantener a tu Zerudad cerca?",
     u"Zerudad をそばに置いておきますか？"},
    {u"Ela pode continuar em segundo plano quando você fechar a janela e iniciar com o sistema. Você pode "
     u"mudar isso em Ajustes › Sinapses.",
     u"It can keep running in the background when you close the window and start with the system. You "
     u"can change this in Settings › Sinapses.",
     u"Puede seguir en segundo plano cuando cierres la ventana e iniciarse con el sistema. Puedes "
     u"cambiarlo en Ajustes › Sinapses.",
     u"ウィンドウを閉じてもバックグラウンドで動き続け、システムと一緒に起動できます。設定 › Sinapses "
     u"で変更できます。"},
    {u"Ativar", u"Turn on", u"Activar", u"オンにする"},
    {u"Sua Zerudad continua em segundo plano e inicia com o sistema. Você pode desligar em Ajustes.",
     u"Your Zerudad keeps running in the background and starts with the system. You can turn this off "
     u"in Settings.",
     u"Tu Zerudad sigue en segundo plano y se inicia con el sistema. Puedes desactivarlo en Ajustes.",
     u"Zerudad はバックグラウンドで動き続け、システムと一緒に起動します。設定でオフにできます。"},
    {u"Não foi possível configurar o início automático. Confira Ajustes › Sinapses.",
     u"Couldn't set up automatic start. Check Settings › Sinapses.",
     u"No se pudo configurar el inicio automático. Revisa Ajustes › Sinapses.",
     u"自動起動を設定できませんでした。設定 › Sinapses を確認してください。"},

    // The mascot floating over the chat.
    {u"Fixar mascote", u"Pin mascot", u"Fijar mascota", u"マスコットを固定"},
    {u"Desafixar mascote", u"Unpin mascot", u"Desfijar mascota", u"マスコットの固定を解除"},
    {u"Toque para fazer carinho. Toque duas vezes para abrir a conversa.",
     u"Tap to pet. Double-tap to open the conversation.",
     u"Toca para hacer cariño. Toca dos veces para abrir la conversación.",
     u"タップでなでる。ダブルタップで会話を開く。"},

    // The panel and the conversation header.
    {u"Detalhes da Zerudad", u"Zerudad details", u"Detalles de la Zerudad", u"Zerudad の詳細"},
};

// Takes the rows as one array once they are complete, which is why it comes after them. Both names
// have internal linkage, so no other translation unit can refer to this object, and it does its
// work simply by being constructed. If this code is placed in a static library, a linker may leave
// out an object file from which no symbol is needed, and the rows would then be absent without any
// build error.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
